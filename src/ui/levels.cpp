#include "ui/levels.h"

#include <sstream>

#include "base/debug.h"
#include "ui/screen.h"

namespace {

std::vector<LevelsRow> offered;

// The Levels screen's rows sit as close as the Controls screen's; a page
// holds what fits above More and Back.
const float kColumn = -0.8f;
const float kCaptionRow = 0.8f;
const float kFirstRow = 0.55f;
const float kRowStep = 0.15f;
const size_t kRowsPerPage = 7;
const float kMoreRow = -0.6f;
const float kBackRow = -0.8f;
// The widest label that fits from the column to the picture's edge.
const size_t kLabelWidth = 32;
const size_t kProgressWidth = 10;  // "  12 of 12"

// The notice's lines, from its caption down to OK.
const float kNoticeFirstRow = 0.6f;
const float kNoticeRowStep = 0.15f;
const size_t kNoticeLines = 8;
const float kNoticeOkRow = -0.8f;

}  // namespace

void OfferLevels(std::vector<LevelsRow> rows)
{
    offered = std::move(rows);
}

const std::vector<LevelsRow>& OfferedLevels()
{
    return offered;
}

std::string LevelsLabel(const LevelsRow& row)
{
    std::string progress = "  " + std::to_string(row.finished) + " of " + std::to_string(row.maps);
    // The name's room is the same whatever the count, so that a name of
    // wide letters fits beside the widest count.
    size_t room = kLabelWidth - kProgressWidth;
    std::string name = row.name.size() > room ? row.name.substr(0, room - 2) + ".." : row.name;
    return name + progress;
}

int RunLevels(FONT* font)
{
    size_t first = 0;
    for (;;) {
        MenuScreen screen;
        screen.Add<Text>("levels", kColumn, kCaptionRow, font);
        std::vector<std::string> labels;
        // The rows in the log too, for whoever cannot read the picture.
        debug << LOG_AT << "Levels:";
        for (size_t i = first; i < offered.size() && i < first + kRowsPerPage; ++i) {
            labels.push_back(LevelsLabel(offered[i]));
            screen.Add<Link>(labels.back(), kColumn, kFirstRow - static_cast<float>(i - first) * kRowStep, font);
            debug << " [" << labels.back() << "]";
        }
        debug << std::endl;
        bool paged = offered.size() > kRowsPerPage;
        if (paged)
            screen.Add<Link>("More", kColumn, kMoreRow, font);
        screen.Add<Link>("Back", kColumn, kBackRow, font);
        if (!screen.Run() || screen.Last() == "Back")
            return -1;
        if (paged && screen.Last() == "More") {
            first += kRowsPerPage;
            if (first >= offered.size())
                first = 0;
            continue;
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            if (labels[i] == screen.Last()) {
                debug << LOG_AT << "Levels: chose " << labels[i] << std::endl;
                return static_cast<int>(first + i);
            }
        }
    }
}

std::vector<std::string> WrapText(const std::string& text, size_t width)
{
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        while (word.size() > width) {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
            lines.push_back(word.substr(0, width));
            word = word.substr(width);
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void RunNotice(FONT* font, const std::string& text)
{
    debug << LOG_AT << "Notice: " << text << std::endl;
    MenuScreen screen;
    std::vector<std::string> lines = WrapText(text, kLabelWidth);
    if (lines.size() > kNoticeLines) {
        lines.resize(kNoticeLines);
        lines.back() += "...";
    }
    for (size_t i = 0; i < lines.size(); ++i)
        screen.Add<Text>(lines[i], kColumn, kNoticeFirstRow - static_cast<float>(i) * kNoticeRowStep, font);
    screen.Add<Link>("OK", kColumn, kNoticeOkRow, font);
    screen.Run();
}
