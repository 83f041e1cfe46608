// Keeps the app library non-empty until the window layer lands.
namespace {
[[maybe_unused]] int placeholder = 0;
}
