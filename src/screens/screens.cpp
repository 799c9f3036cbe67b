/*
 * Finds the screen of a menu key and runs its draw routine, and gives the screen groups their
 * titles.
 */
#include "screens/screens.h"

#include "screens/screen_table.h"

namespace korvan {

std::string_view GroupTitle(ScreenGroup group) {
  switch (group) {
    case ScreenGroup::kTopLists:
      return "Top lists";
    case ScreenGroup::kActivity:
      return "Activity";
    case ScreenGroup::kSystem:
      break;
  }
  // Reached by kSystem and by a value outside the enumerators.
  return "System";
}

bool ShowStatisticsScreen(char key, const ScreenContext& context, doorkit::Terminal& terminal) {
  const StatisticsScreen* screen = FindStatisticsScreen(key);
  if (screen == nullptr) return false;
  screen->draw(context, terminal);
  return true;
}

}  // namespace korvan
