/*
 * Stands in for the screens: draws nothing and returns false for each key.
 */
#include "screens/screens.h"
namespace korvan {
bool ShowStatisticsScreen(char, ScreenContext&, doorkit::Terminal&) { return false; }
}
