// Writes the default screen files (the menu and one screen per statistics
// key, each as .ANS and .AVT) into the directory given.

#include <fstream>
#include <iostream>

#include "screen_art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: screengen DIRECTORY\n";
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  for (const auto& file : korvan::screengen::DrawScreens()) {
    if (!file.canvas.conflict().empty()) {
      std::cerr << file.name << ": " << file.canvas.conflict() << "\n";
      return 1;
    }
    for (const auto& [extension, bytes] :
         {std::pair{".ANS", korvan::screengen::EncodeAnsi(file.canvas)},
          std::pair{".AVT", korvan::screengen::EncodeAvatar(file.canvas)}}) {
      std::ofstream out(dir + file.name + extension, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        std::cerr << "cannot write " << dir << file.name << extension << "\n";
        return 1;
      }
    }
  }
  return 0;
}
