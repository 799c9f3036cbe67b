// Placeholder until the first unit of this subsystem lands.
namespace korvan {}
