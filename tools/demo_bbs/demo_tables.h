/*
 * Holds the fixed data as constexpr arrays whose string views point at literals, so nothing needs
 * setting up or freeing. Position carries meaning in several tables: a user keeps the index of a
 * place and a street, and the encoders in demo_records.cpp write levels and areas in table order,
 * with an area's number one above its index. Inserting or removing a row in the middle therefore
 * renumbers all that follow, which is why a deleted area stays as a blank row. The level constants
 * serve both as table entries and as the thresholds the encoders compare against.
 */
#pragma once
// Constant tables of the demo BBS: the people, places, modem speeds, security
// levels and areas from which the generator draws. Every person's name is
// made up from these parts; the places are ordinary towns.

#include <array>
#include <cstdint>
#include <string_view>

namespace korvan::demo {

// The name field of a user record holds 35 characters. The longest entry here has 10 and the
// longest in kLastNames has 12, so a first name, a space and a last name come to at most 23. The
// text is plain ASCII, so one character is one byte in the record.
inline constexpr auto kFirstNames = std::to_array<std::string_view>({
    "Anna",      "Ben",        "Carlos",   "Dana",       "Elif",     "Farid",    "Greta",
    "Hiro",      "Ingrid",     "Jamal",    "Kiri",       "Lars",     "Mei",      "Nadia",
    "Oskar",     "Priya",      "Quentin",  "Rosa",       "Sven",     "Tamsin",   "Umar",
    "Vera",      "Wendell",    "Ximena",   "Yusuf",      "Zofia",    "Aiko",     "Bram",
    "Chidi",     "Dagny",      "Emeka",    "Fenna",      "Gideon",   "Hana",     "Ilse",
    "Joaquin",   "Kalani",     "Leif",     "Marisol",    "Nico",     "Odette",   "Pavel",
    "Rania",     "Soren",      "Thandiwe", "Ulla",       "Viktor",   "Wren",     "Yara",
    "Zane",      "Ahmed",      "Bianca",   "Cormac",     "Delphine", "Eamon",    "Femi",
    "Gunnar",    "Henrike",    "Isidro",   "Jovana",     "Kenji",    "Linnea",   "Mateo",
    "Nkechi",    "Orla",       "Piet",     "Ruairi",     "Saoirse",  "Tobiah",   "Uriel",
    "Valentina", "Wilhelmina", "Xavier",   "Yannick",    "Zuzana",   "Abel",     "Beatrix",
    "Casimir",   "Darius",     "Esther",   "Florin",     "Giulia",   "Halvard",  "Imani",
    "Jelle",     "Katja",      "Lorenzo",  "Mirela",     "Nils",     "Oona",     "Pradeep",
    "Quinn",     "Rafaela",    "Stellan",  "Teodor",     "Ursula",   "Vikram",   "Wanjiru",
    "Yosef",     "Zainab",     "Aurelio",  "Bernadette", "Cyrus",    "Doreen",   "Elias",
    "Fatima",    "Gareth",     "Hamid",    "Ines",       "Jasper",   "Keziah",   "Lucian",
    "Margit",    "Nasrin",     "Olamide",  "Petra",      "Reuben",   "Sanna",    "Tariq",
    "Una",       "Vivek",      "Wolfram",  "Yvette",     "Zeno",     "Alma",     "Boris",
    "Cleo",      "Dmitri",     "Edda",     "Frans",      "Gwen",     "Hector",   "Ivo",
    "Judith",    "Kofi",       "Lotte",    "Malik",      "Noor",     "Otto",     "Pilar",
    "Rasmus",    "Selin",      "Tuomas",   "Valeria",    "Warrick",  "Yuki",     "Agnieszka",
    "Bartosz",   "Chiara",     "Declan",   "Eun-ji",     "Folake",   "Gaspard",  "Helga",
    "Ishaan",    "Jorun",      "Kwame",    "Liesel",     "Manon",    "Niamh",    "Ottar",
    "Paloma",    "Rohan",      "Sigrid",   "Tomasz",     "Ugo",      "Veronika", "Wilma",
    "Yasmin",    "Zdenek",     "Arvid",    "Brigid",     "Colm",     "Dorota",   "Evander",
    "Frida",     "Goran",      "Hollis",   "Inga",       "Jarrah",   "Kaito",    "Leonie",
    "Mads",      "Nerys",      "Orrin",    "Perpetua",   "Rufus",    "Solveig",  "Thaddeus",
});

// std::to_array takes the length from the list, so names can be added without adjusting a count.
// Keep new ones short enough that a full name still fits the 35 characters that EncodeUserRecord
// gives it.
inline constexpr auto kLastNames = std::to_array<std::string_view>({
    "Abernathy",   "Achterberg",  "Adeyemi",     "Albrecht",     "Alvarado",    "Amundsen",
    "Andrade",     "Arkwright",   "Ashdown",     "Aydin",        "Bakker",      "Balogun",
    "Barros",      "Beaumont",    "Bergstrom",   "Blackwood",    "Bogdan",      "Brennan",
    "Brightwater", "Brzezinski",  "Calloway",    "Carvalho",     "Castellano",  "Chakrabarti",
    "Cheung",      "Ciobanu",     "Corrigan",    "Dahlberg",     "Dalgaard",    "Demir",
    "Desrosiers",  "Dlamini",     "Donnelly",    "Drummond",     "Duarte",      "Eckhardt",
    "Ekwueme",     "Engstrom",    "Esposito",    "Fennimore",    "Ferreira",    "Fjeld",
    "Forsythe",    "Fujimoto",    "Gallagher",   "Garnier",      "Gebremedhin", "Grimsdottir",
    "Guerrero",    "Gunawardena", "Haddad",      "Halloran",     "Hargreaves",  "Hasegawa",
    "Haverkamp",   "Hendricks",   "Hirvonen",    "Holloway",     "Huang",       "Ibarra",
    "Iwasaki",     "Jakobsen",    "Janssen",     "Jaramillo",    "Jelinek",     "Joshi",
    "Kaczmarek",   "Kallio",      "Kapoor",      "Karlsson",     "Kavanagh",    "Kestrel",
    "Kiplagat",    "Kowalczyk",   "Kristiansen", "Kuznetsov",    "Lachance",    "Lindqvist",
    "Lombardi",    "Lundgren",    "MacAllister", "Madsen",       "Magnusson",   "Makinen",
    "Malone",      "Marchetti",   "Markovic",    "McCready",     "Mendoza",     "Mertens",
    "Moreau",      "Mukherjee",   "Nakagawa",    "Navarro",      "Nwosu",       "Oakley",
    "Obradovic",   "Odhiambo",    "Okafor",      "Olsen",        "Ortega",      "Osei",
    "Ostrowski",   "Pacheco",     "Pellegrini",  "Petrovic",     "Pham",        "Pietersen",
    "Quintero",    "Rahman",      "Ramaswamy",   "Ravensworth",  "Reinholt",    "Richter",
    "Rimmer",      "Rocha",       "Rosenthal",   "Rutledge",     "Saarinen",    "Salazar",
    "Sandoval",    "Schaefer",    "Sekibo",      "Shaughnessy",  "Silveira",    "Sinclair",
    "Skovgaard",   "Sorensen",    "Stavros",     "Strand",       "Szabo",       "Takahashi",
    "Tamura",      "Thorsen",     "Tiwari",      "Toivonen",     "Trevelyan",   "Tshabalala",
    "Underhill",   "Urquhart",    "Valdez",      "Vanderlinden", "Varga",       "Velasquez",
    "Virtanen",    "Vogel",       "Wakefield",   "Whitcombe",    "Wiercinski",  "Winterbourne",
    "Wojcik",      "Yamamoto",    "Yilmaz",      "Yoon",         "Zaragoza",    "Zeller",
    "Zielinski",   "Zubiri",      "Aldana",      "Boateng",      "Cavendish",   "Dunmore",
    "Eriksdottir", "Fairbairn",   "Gallardo",    "Hoekstra",     "Ilunga",      "Jovanovic",
    "Kerrigan",    "Lefebvre",    "Mwangi",      "Nieminen",     "Oyelaran",    "Prendergast",
});

// EncodeUserRecord gives the handle a 35-character field of its own at offset 266, apart from the
// real name at offset 0. The longest entry here has 11 characters.
inline constexpr auto kHandles = std::to_array<std::string_view>({
    "NightOwl",  "ByteRider", "Copperhead", "DeadFrog", "GreyHarbour", "Lowtide",  "Mothman",
    "PixelPush", "Quarkrat",  "RustBucket", "Skerry",   "Tinfoil",     "Vortex",   "Wayfarer",
    "Zephyr",    "Driftwood", "Foghorn",    "Kelpie",   "Barnacle",    "Lantern",  "Sextant",
    "Starboard", "Undertow",  "Gulliver",   "Sprocket", "Modemhead",   "Baudrate", "NoCarrier",
    "AnsiWolf",  "Blinky",    "Tidepool",   "Ironclad", "Halyard",     "Seaglass", "Bilgerat",
    "Crowsnest", "Moonshell", "Nor'easter", "Jetsam",   "Flotsam",
});

// EncodeUserRecord picks the entry by the user's street index and puts the house number and a
// space before it, as in "42 Mill Lane", within 50 characters. A street number of 0 leaves the
// address blank, so the index is then not used. The streets are not tied to a place.
inline constexpr auto kStreets = std::to_array<std::string_view>({
    "Harbour Road", "Pelham Street", "King Street",   "Lincoln Street",  "Cumberland Ave",
    "Mill Lane",    "Fox Point Rd",  "Kaulbach St",   "Victoria Road",   "Second Peninsula",
    "Montague St",  "Tannery Road",  "Old Post Road", "Blockhouse Hill", "Prince Street",
    "Falkland St",  "Hillcrest Dr",  "Beech Grove",   "Station Road",    "Water Street",
    "Orchard Lane", "Chapel Street", "Bay View Dr",   "Willow Court",
});

// LocationText and PhoneText build a caller's texts from one row. Canada and the USA get the
// region after the city, as in "Lunenburg, NS", and elsewhere the country takes its place, as in
// "Utrecht, Netherlands". The location is cut at 25 characters; the longest from the present rows,
// such as "Glasgow, United Kingdom", has 23.
struct Place {
  // Not unique: Truro and Halifax each occur once in Nova Scotia and once in England. A place must
  // be identified by its index, never looked up by city.
  std::string_view city;
  // EncodeUserExtRecord writes the region for callers from every country, into a 26-byte field,
  // even where LocationText leaves it out.
  std::string_view region;  // province, state or county
  // The spelling matters, because InNorthAmerica compares it with exactly "Canada" and "USA".
  // Another spelling, such as "United States", would switch the row to the foreign form of both
  // location and phone number.
  std::string_view country;
  // PhoneText appends the number directly, so the separator has to be part of the prefix: "902/"
  // with 42 gives "902/555-0042". The number takes 8 characters and the whole is cut at 15, so a
  // prefix of more than 7 pushes out final digits: "+49 341 " with 42 gives "+49 341 555 004".
  std::string_view phonePrefix;  // area code with separator, or a country prefix
  std::uint16_t weight;          // relative share of the users
};

// The BBS stands on the south shore of Nova Scotia: most callers are local,
// the rest come over the Internet from everywhere.
inline constexpr auto kPlaces = std::to_array<Place>({
    {"Lunenburg", "NS", "Canada", "902/", 120},
    {"Halifax", "NS", "Canada", "902/", 160},
    {"Dartmouth", "NS", "Canada", "902/", 110},
    {"Bridgewater", "NS", "Canada", "902/", 90},
    {"Mahone Bay", "NS", "Canada", "902/", 45},
    {"Chester", "NS", "Canada", "902/", 35},
    {"Wolfville", "NS", "Canada", "902/", 40},
    {"Kentville", "NS", "Canada", "902/", 35},
    {"Truro", "NS", "Canada", "902/", 40},
    {"Liverpool", "NS", "Canada", "902/", 30},
    {"Yarmouth", "NS", "Canada", "902/", 25},
    {"Antigonish", "NS", "Canada", "902/", 20},
    {"Sydney", "NS", "Canada", "902/", 30},
    {"New Glasgow", "NS", "Canada", "902/", 20},
    {"Windsor", "NS", "Canada", "902/", 20},
    {"Digby", "NS", "Canada", "902/", 12},
    {"Amherst", "NS", "Canada", "902/", 15},
    {"Shelburne", "NS", "Canada", "902/", 12},
    {"Pictou", "NS", "Canada", "902/", 12},
    {"Bedford", "NS", "Canada", "902/", 40},
    {"Sackville", "NS", "Canada", "902/", 30},
    {"Hubbards", "NS", "Canada", "902/", 10},
    {"Moncton", "NB", "Canada", "506/", 20},
    {"Saint John", "NB", "Canada", "506/", 15},
    {"Fredericton", "NB", "Canada", "506/", 15},
    {"Charlottetown", "PE", "Canada", "902/", 15},
    {"St. John's", "NL", "Canada", "709/", 12},
    {"Quebec", "QC", "Canada", "418/", 8},
    {"Montreal", "QC", "Canada", "514/", 15},
    {"Ottawa", "ON", "Canada", "613/", 12},
    {"Toronto", "ON", "Canada", "416/", 20},
    {"Kingston", "ON", "Canada", "613/", 6},
    {"Winnipeg", "MB", "Canada", "204/", 6},
    {"Calgary", "AB", "Canada", "403/", 8},
    {"Vancouver", "BC", "Canada", "604/", 10},
    {"Victoria", "BC", "Canada", "250/", 6},
    {"Portland", "ME", "USA", "207/", 8},
    {"Bangor", "ME", "USA", "207/", 6},
    {"Burlington", "VT", "USA", "802/", 5},
    {"Boston", "MA", "USA", "617/", 10},
    {"Worcester", "MA", "USA", "508/", 5},
    {"Albany", "NY", "USA", "518/", 5},
    {"Buffalo", "NY", "USA", "716/", 5},
    {"Pittsburgh", "PA", "USA", "412/", 6},
    {"Columbus", "OH", "USA", "614/", 5},
    {"Madison", "WI", "USA", "608/", 4},
    {"Duluth", "MN", "USA", "218/", 3},
    {"Boise", "ID", "USA", "208/", 3},
    {"Tucson", "AZ", "USA", "520/", 4},
    {"Austin", "TX", "USA", "512/", 6},
    {"Asheville", "NC", "USA", "828/", 4},
    {"Savannah", "GA", "USA", "912/", 3},
    {"Eugene", "OR", "USA", "541/", 3},
    {"Anchorage", "AK", "USA", "907/", 2},
    {"Ghent", "Oost-Vlaanderen", "Belgium", "+32 9 ", 6},
    {"Leuven", "Vlaams-Brabant", "Belgium", "+32 16 ", 4},
    {"Utrecht", "Utrecht", "Netherlands", "+31 30 ", 5},
    {"Groningen", "Groningen", "Netherlands", "+31 50 ", 4},
    {"Hamburg", "Hamburg", "Germany", "+49 40 ", 5},
    {"Leipzig", "Sachsen", "Germany", "+49 341 ", 4},
    {"Aarhus", "Midtjylland", "Denmark", "+45 ", 4},
    {"Uppsala", "Uppsala", "Sweden", "+46 18 ", 4},
    {"Tampere", "Pirkanmaa", "Finland", "+358 3 ", 4},
    {"Bergen", "Vestland", "Norway", "+47 ", 3},
    {"Bristol", "Avon", "United Kingdom", "+44 117 ", 5},
    {"Leeds", "West Yorkshire", "United Kingdom", "+44 113 ", 4},
    {"Glasgow", "Scotland", "United Kingdom", "+44 141 ", 4},
    {"Cork", "Munster", "Ireland", "+353 21 ", 3},
    {"Brno", "Jihomoravsky", "Czechia", "+420 5 ", 3},
    {"Krakow", "Malopolskie", "Poland", "+48 12 ", 3},
    {"Ljubljana", "Osrednjeslovenska", "Slovenia", "+386 1 ", 2},
    {"Porto", "Norte", "Portugal", "+351 22 ", 2},
    {"Bologna", "Emilia-Romagna", "Italy", "+39 051 ", 2},
    {"Lyon", "Rhone", "France", "+33 4 ", 3},
    {"Wellington", "Wellington", "New Zealand", "+64 4 ", 3},
    {"Dunedin", "Otago", "New Zealand", "+64 3 ", 2},
    {"Hobart", "Tasmania", "Australia", "+61 3 ", 2},
    {"Adelaide", "SA", "Australia", "+61 8 ", 3},
    {"Cape Town", "Western Cape", "South Africa", "+27 21 ", 3},
    {"Durban", "KwaZulu-Natal", "South Africa", "+27 31 ", 2},
    {"Curitiba", "Parana", "Brazil", "+55 41 ", 2},
    {"Valparaiso", "Valparaiso", "Chile", "+56 32 ", 1},
    {"Sapporo", "Hokkaido", "Japan", "+81 11 ", 2},
    {"Busan", "Busan", "South Korea", "+82 51 ", 1},
    {"Reykjavik", "Hofudborgarsvaedid", "Iceland", "+354 ", 2},
    {"Tallinn", "Harjumaa", "Estonia", "+372 ", 2},
    {"Lagos", "Lagos", "Nigeria", "+234 1 ", 1},
    {"Nairobi", "Nairobi", "Kenya", "+254 20 ", 1},
    {"Pune", "Maharashtra", "India", "+91 20 ", 2},
    {"Izmir", "Izmir", "Turkey", "+90 232 ", 1},
    {"Cordoba", "Cordoba", "Argentina", "+54 351 ", 1},
    {"Oaxaca", "Oaxaca", "Mexico", "+52 951 ", 1},
    {"Truro", "Cornwall", "United Kingdom", "+44 1872 ", 1},
    {"Halifax", "West Yorkshire", "United Kingdom", "+44 1422 ", 1},
});

// Connect speeds a user's modem or telnet gateway reports, with their shares.
struct Speed {
  // Needs 32 bits because 115200 is above the 16-bit limit of 65535. EncodeCallRecord likewise
  // stores a call's speed in four bytes.
  std::uint32_t bps;
  // A share is the weight over the sum of the table, now 997, so 115200 with 160 stands for about
  // 16 percent. Changing one weight shifts the share of all the other speeds.
  std::uint16_t weight;
};
inline constexpr auto kSpeeds = std::to_array<Speed>({
    {300, 2},    {1200, 5},    {2400, 25},  {4800, 5},   {7200, 5},   {9600, 40},    {12000, 15},
    {14400, 90}, {16800, 20},  {19200, 60}, {21600, 10}, {24000, 30}, {26400, 30},   {28800, 120},
    {31200, 30}, {33600, 130}, {38400, 90}, {57600, 90}, {64000, 40}, {115200, 160},
});

// LIMITS.PRO, highest level first as ProBoard's editor keeps it.
struct Level {
  // WriteLimits also derives two further fields from this number. Level 90 and up gets 0 at offset
  // 6 and the others get 2; level 20 and up gets 1000 at offset 14 and the others get 0. Level 30
  // thus yields 2 and 1000, level 10 yields 2 and 0.
  std::uint16_t level;
  // Signed 16 bits, like the field at offset 2 that receives it unchanged, so 32767 is the
  // ceiling.
  std::int16_t dailyMinutes;
  // Also a signed 16-bit field, at offset 4. WriteLimits does not clamp it, so the limit in
  // kilobytes has to stay at or below 32767 here.
  std::int16_t dailyKb;
  // The field covers offsets 8 to 13, so five characters leave room for the NUL. A shorter id also
  // gets the byte 0xE8 after its NUL: "VIP" has the NUL at 11 and the extra byte at 12. With five
  // characters that byte would land on offset 14, the next field, so WriteLimits leaves it out.
  std::string_view groupId;  // at most 5 characters
  // Written unchanged as the single byte at offset 16.
  std::uint8_t uploadPercent;
};
inline constexpr std::uint16_t kSysopLevel = 100;
// The lowest level that counts as staff. WriteGroups puts it on the restricted groups at the end
// of a list, and WriteLimits uses it as the threshold for offset 6.
inline constexpr std::uint16_t kStaffLevel = 90;
// This level and the three below it lie between kValidatedLevel and kStaffLevel, so their limit
// records have the same values at offsets 6 and 14 and differ in the columns of kLevels.
inline constexpr std::uint16_t kPatronLevel = 60;
inline constexpr std::uint16_t kVipLevel = 50;
inline constexpr std::uint16_t kUploaderLevel = 40;
inline constexpr std::uint16_t kRegularLevel = 30;
// WriteFileAreas asks for this level on the upload area, while the other named areas take
// kNewLevel. Raising it also moves the point from which WriteLimits writes 1000 at offset 14.
inline constexpr std::uint16_t kValidatedLevel = 20;
// The level written on unrestricted groups and ordinary file areas, and so the lowest that either
// kind of record carries.
inline constexpr std::uint16_t kNewLevel = 10;
// Lies below kNewLevel, so it falls short of the level set on every group and every named file
// area.
inline constexpr std::uint16_t kTwitLevel = 5;
// WriteLimits copies the rows in this order and does not sort them, so a new level has to be
// inserted at its place in the descending sequence. The size of the output follows from the number
// of rows.
inline constexpr auto kLevels = std::to_array<Level>({
    {kSysopLevel, 999, 9999, "SYSOP", 0},
    {kStaffLevel, 480, 9999, "STAFF", 0},
    {kPatronLevel, 240, 8000, "PATRN", 0},
    {kVipLevel, 180, 5000, "VIP", 0},
    {kUploaderLevel, 120, 3000, "UPLD", 5},
    {kRegularLevel, 90, 2000, "REG", 10},
    {kValidatedLevel, 60, 1000, "VALID", 10},
    {kNewLevel, 30, 300, "NEW", 0},
    {kTwitLevel, 15, 0, "TWIT", 0},
});

// In the form that WriteGroups takes: each name fills an 80-byte field, and the place in the list
// is the place in the file. That function can restrict only groups at the end of a list, so one
// meant for the staff has to come last.
inline constexpr auto kFileGroups = std::to_array<std::string_view>({
    "Retro Computing",
    "BBS Software & Doors",
    "Amateur Radio",
    "ANSI & Graphics",
    "Games",
    "Utilities",
});

// The area number is the row's position plus one, deleted rows included: "FidoNet Nodelists" is
// 10, the blank row is 11 and "ANSI Art Packs" is 12. File index records refer to areas by that
// number.
struct FileArea {
  // When this is empty, WriteFileAreas skips the row and its record stays all zero.
  std::string_view name;
  // Forms both the area's directory and the path of its FILES.BBS listing. The value "UPLOADS" is
  // also compared literally to choose the higher access level, so renaming that directory would
  // open the area to new users.
  std::string_view dir;  // directory under D:\BBS\FILES\, at most 8 characters
  // WriteFileIndex gives an area files * weight / total, rounded down, with a total of 125. The
  // second-to-last row takes the remainder: of 1010 files "New Uploads" gets 48, and "Linux &
  // Unix" gets 34 instead of 24. The table must therefore end with a weighted area followed by a
  // deleted one. A deleted area needs weight 0, or files would be indexed under a blank record.
  std::uint16_t weight;  // share of the indexed files
};
// An area without a name is a deleted area whose record ProBoard keeps.
inline constexpr auto kFileAreas = std::to_array<FileArea>({
    {"New Uploads", "UPLOADS", 6},
    {"Sysop's Picks", "PICKS", 2},
    {"DOS Utilities", "DOSUTIL", 10},
    {"Archivers & Compression", "ARCHIVER", 4},
    {"Communications Programs", "COMMS", 6},
    {"BBS Software", "BBSSOFT", 5},
    {"Door Games", "DOORS", 9},
    {"Door Utilities", "DOORUTIL", 4},
    {"Offline Mail Readers", "QWK", 3},
    {"FidoNet Nodelists", "NODELIST", 4},
    {"", "", 0},
    {"ANSI Art Packs", "ANSIART", 8},
    {"GIF & PCX Images", "GRAPHICS", 7},
    {"MOD & S3M Music", "MUSIC", 7},
    {"Demoscene Productions", "DEMOS", 6},
    {"Shareware Games", "GAMES", 12},
    {"Programming: Pascal", "PASCAL", 4},
    {"Programming: C & C++", "CPROG", 4},
    {"Programming: Assembly", "ASM", 2},
    {"Amateur Radio Software", "HAMRADIO", 4},
    {"Packet Radio", "PACKET", 2},
    {"Text Files & E-Zines", "TEXTS", 6},
    {"Windows 3.x", "WIN31", 5},
    {"OS/2 Corner", "OS2", 2},
    {"Linux & Unix", "LINUX", 3},
    {"", "", 0},
});

// WriteFileIndex adds two to five random letters or digits and then an extension. Three characters
// here keep the base name within the eight that DOS allows, and the longest result, 3 + 5 + 4 = 12
// characters, fits the 13-byte field with its NUL. A longer stem would break both limits.
inline constexpr auto kFileStems = std::to_array<std::string_view>({
    "PKZ",
    "ARJ",
    "TLX",
    "QMD",
    "BWV",
    "TDR",
    "LOR",
    "ANS",
    "MOD",
    "UTL",
    "DMO",
    "TXT",
});
// Entries are drawn evenly, so repetition acts as the weight: ".ZIP" comes up in three of eight
// draws. The dot belongs to the entry because the name is joined without one.
inline constexpr auto kFileExtensions = std::to_array<std::string_view>({
    ".ZIP",
    ".ZIP",
    ".ZIP",
    ".ARJ",
    ".LZH",
    ".RAR",
    ".TXT",
    ".GIF",
});

// The staff group stands last so that WriteGroups can restrict it by counting from the end. With
// restrictedLast at 1, only index 4 satisfies 4 + 1 >= 5 and gets level 90; the four before it get
// 10.
inline constexpr auto kMessageGroups = std::to_array<std::string_view>({
    "Local Echoes",
    "FidoNet",
    "fsxNet",
    "Fun & Games",
    "Sysop Only",
});

// Message areas; an area without a name is a deleted one.
inline constexpr auto kMessageAreas = std::to_array<std::string_view>({
    "Local General Chat",
    "Sysop Feedback",
    "Buy & Sell",
    "South Shore News",
    "Help Desk",
    "",
    "FidoNet Netmail",
    "FIDO: BBS Sysops",
    "FIDO: Retro Computing",
    "FIDO: Amateur Radio",
    "FIDO: Science Fiction",
    "FIDO: Classic Games",
    "fsxNet General",
    "fsxNet BBS Dev",
    "fsxNet ANSI Art",
    "",
    "Trivia Night",
    "Door Game Scores",
    "Jokes & Humour",
    "Music Talk",
    "Programming",
    "Linux Corner",
    "Staff Room",
    "Sysop Log",
});

}  // namespace korvan::demo
