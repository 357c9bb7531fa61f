#pragma once
// What a leave from the online table does with the running match and the rejoin mark, as a plan
// over what the leave finds; the error exit's refund, texts and events; the two panels of the
// leave (the question before leaving a match, the error notice shown over the lobby).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Math.h"

namespace zintu::engine {
class Node;
class Text;
}  // namespace zintu::engine

namespace zintu::match {

struct LeaveView {
    bool deleteMark = false;           // the player is done with this room
    bool resumeRoomBeingMade = false;  // the lobby is making the play-alone room
    bool snapshotHeld = false;
    bool matchRunning = false;
    bool markExists = false;  // "LastPlayedRoomName"
    bool inRoom = false;
    bool seated = false;
    bool unfinishedRecorded = false;  // this match already counted as unfinished
};

enum class MarkStep {
    DeleteMark,         // the lobby's leave deletes the rejoin mark
    TakeSnapshot,       // the running match is kept to play on alone; the mark stays
    KeepForResumeRoom,  // the table stays for the play-alone room; its waiting claim is recorded
    Nothing,            // the mark stays as it is
};

struct LeavePlan {
    MarkStep mark = MarkStep::Nothing;
    bool recordUnfinished = false;  // one more played and unfinished game, no coins
};

LeavePlan PlanLeave(const LeaveView& v);

// Twice the stake while the account has had fewer than 50 match errors, nothing from then on.
std::optional<std::int64_t> ErrorRefund(int stake, int numGameError);
// The error panel's text in the current language, with the refund when there is one.
std::string ErrorPanelText(std::optional<std::int64_t> refund);
// The analytics event of a match error code; nullptr for codes that send none and leave the
// error count alone.
const char* ErrorEventOf(int errorCode);

// The scene's makers, so the panels look like the scene's others.
using LeavePanelMaker = std::function<engine::Node*(const std::string& name, engine::Vec2 size)>;
using LeaveLabelMaker =
    std::function<engine::Text*(engine::Node* parent, const std::string& name, int label,
                                engine::Vec2 pos, engine::Vec2 size, int fontSize)>;
// Gives the leave question its text and its two answers, and builds the error panel.
void BuildLeavePanels(engine::Node* areYouSureLeavePanel, const LeavePanelMaker& modal,
                      const LeaveLabelMaker& label);

}  // namespace zintu::match
