/*
 * Turns a pull past the top of the board list or the friend list into a reload. Start listens to
 * both lists' drags; begin notes where a drag started, and Update turns the pointer's travel into
 * p and passes each change on. OnScroll and OnScrollFriendList set the threshold flags and
 * endDragIndex, which OnEndDrag reads on release and then resets.
 */
#include "social/ScrollViewPointerHandler.h"

#include "platform/engine/Context.h"
#include "platform/engine/Input.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "social/FriendsAndLeaderBoard.h"

namespace zintu::social {

using engine::Node;

void ScrollViewPointerHandler::Start() {
    engine::AppContext* app = &context();
    std::weak_ptr<void> life = lifeToken();
    auto hook = [this, app, life](engine::ScrollRect* list, bool isBoard) {
        if (!list) return;
        list->onBeginDrag.addListener([this, life, list, isBoard] {
            if (life.expired()) return;
            begin(isBoard ? board_ : friends_, list);
        });
        list->onEndDrag.addListener([this, life, app, isBoard] {
            if (life.expired()) return;
            // OnEndDrag finds the screen and the reload hook through the current app, so this app
            // is made current first.
            engine::ContextScope use(*app);
            (isBoard ? board_ : friends_).dragging = false;
            OnEndDrag();
        });
    };
    hook(scrollrectLeaderBoard.get(), true);
    hook(scrollRectFriendList.get(), false);
}

void ScrollViewPointerHandler::begin(Watch& w, engine::ScrollRect* list) {
    w.dragging = true;
    w.startY = context().input().pointerPosition().y;
    // At the top when the list has nowhere further up to go.
    w.atTop = list->verticalNormalizedPosition() >= 0.999f;
    if (Node* c = list->content.get()) {
        Node* view = list->viewport.get() ? list->viewport.get() : list->nodePtr();
        // Content no taller than its view cannot scroll, so it counts as being at the top whatever
        // position it reports.
        if (view && c->rectSize().y <= view->rectSize().y) w.atTop = true;
    }
    // Makes the first p of a new drag count as a change, even if it equals the last one of the
    // drag before.
    w.lastP = -1;
}

float ScrollViewPointerHandler::pulled(const Watch& w, engine::ScrollRect* list) const {
    Node* view = list->viewport.get() ? list->viewport.get() : list->nodePtr();
    float height = view ? view->rectSize().y * view->lossyScale().y : 0;
    if (!w.atTop || height <= 0) return list->verticalNormalizedPosition();
    float travel = w.startY - context().input().pointerPosition().y;  // downwards is positive
    // With a height of 800, a pull from 1000 to 600 gives 1 + 400 / 800 = 1.5, past the default
    // threshold of 1.4; 320 would only reach it. Upward travel counts as 0.
    return 1.0f + std::max(travel, 0.0f) / height;
}

void ScrollViewPointerHandler::Update() {
    if (auto* list = scrollrectLeaderBoard.get(); list && board_.dragging) {
        float p = pulled(board_, list);
        if (p != board_.lastP) {
            board_.lastP = p;
            OnScroll(p);
        }
    }
    if (auto* list = scrollRectFriendList.get(); list && friends_.dragging) {
        float p = pulled(friends_, list);
        if (p != friends_.lastP) {
            friends_.lastP = p;
            OnScrollFriendList(p);
        }
    }
}

void ScrollViewPointerHandler::OnScroll(float p) {
    engine::Text* hint = scrollForReloadTextLB.get();
    if (p <= minReloadThreshold) {
        isThresholdPassedLeaderBoard = false;
        if (hint) engine::tween::fade(hint, 0.0f, 0.5);
    } else {
        if (hint) engine::tween::fade(hint, 1.0f, 0.5);
        isThresholdPassedLeaderBoard = true;
        // Marks the board list as the one last pulled past the threshold; the friend list uses 1.
        // The release needs both this and the flag.
        endDragIndex = 0;
    }
}

void ScrollViewPointerHandler::OnScrollFriendList(float p) {
    if (p <= minReloadThreshold) {
        isThresholdPassedFriendList = false;
    } else {
        isThresholdPassedFriendList = true;
        endDragIndex = 1;
    }
}

void ScrollViewPointerHandler::OnEndDrag() {
    auto* screen = FriendsAndLeaderBoard::instance();
    if (screen && isThresholdPassedLeaderBoard && endDragIndex == 0) {
        if (isWeeklyLeaderboard) {
            screen->ReloadLeaderBoardWeekly();
        } else {
            screen->ReloadLeaderBoard();
        }
        if (engine::Text* hint = scrollForReloadTextLB.get()) {
            // The fade is stopped first, or it would go on changing the hint's alpha after it is
            // set to 0.
            engine::tween::manager().kill(hint);
            hint->setColor(engine::Color(1, 1, 1, 0));
        }
        isThresholdPassedLeaderBoard = false;
    } else if (screen && isThresholdPassedFriendList && endDragIndex == 1) {
        if (auto& reload = BoardsHooks::current().reloadFriendList) reload();
        isThresholdPassedFriendList = false;
    }
    endDragIndex = -1;
}

}  // namespace zintu::social
