// Copies the rules-figures check must find: three of them.
namespace {
const float kTouch = 0.5f;
constexpr int kShotLife{80};
#define kBurstLife 20
// const float kVirusBite = 0.004f; in a comment is no copy
using rules::kChaserSpeed;
const float kTouchTicks = 20;
}  // namespace
