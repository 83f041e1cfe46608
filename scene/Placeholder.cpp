// Keeps the scene library non-empty until the scene lands.
namespace {
[[maybe_unused]] int placeholder = 0;
}
