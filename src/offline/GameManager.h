#pragma once
// The offline table: set-up, deals, the referee, the bluff, human play and the panels. The rules
// themselves are the plain functions of Rules.h; this component schedules the presentation
// around them with timed steps and tweens that CleanGame stops as one.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "offline/Gold.h"
#include "offline/Rules.h"
#include "offline/TableServices.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace zintu::engine {
class Image;
class Text;
class Button;
}  // namespace zintu::engine

namespace zintu::offline {

class Card;
class AIScript;

// The table's draws through the engine's shared random source.
class EngineRandom : public RandomSource {
  public:
    int intIn(int lo, int hi) override;
    double realIn(double a, double b) override;
};

class GameManager : public engine::Component, public Scores {
  public:
    using Node = engine::Node;
    using Image = engine::Image;
    using Text = engine::Text;

    static GameManager* instance();

    // ---- services ----
    TableMenus* menus = nullptr;  // ButtonManager, or the defaults
    TableAds* ads = nullptr;      // AdManager, or none
    RandomSource* rng = nullptr;  // the engine's shared source unless replaced
    int refereeRuns = 0;          // how many times the referee has run (diagnostics)

    // ---- mode and seats ----
    bool isDortlu = false, isEsli = false;
    int endingNumber = 5;
    Node* us = nullptr;
    Node* opponent = nullptr;
    std::array<Node*, 4> players{};
    Node* currentPlayer = nullptr;
    int currentPlayerNumber = 0;
    Node* dealerPlayer = nullptr;
    Node* lastTaker = nullptr;
    bool mayPlay = false;
    int throwedPoint = 0;
    int usGold = 0, opponentGold = 0;
    std::array<int, 4> playersGold{};
    bool effectisAlive = false;
    bool Json_Android_Int = true, Json_Ios_Int = true, Json_Rewarded_WrongMove = true;
    float screenWidth = 750, screenHeight = 1334, screenSize = 1, screenSizeX = 1;

    // ---- deck ----
    std::vector<int> deckList;
    std::vector<std::string> deckSprites;  // face picture by card id
    std::string cardBG = "cardBG";
    std::array<int, 13> cardRemain{};
    int shuffleCount = 0;

    // ---- bluff, help, gold ----
    bool isBlof = false;
    int blofCount1 = 0, blofCount2 = 0;
    bool gameHelp = true;
    bool wrongMove = false;
    engine::NodeRef rewardedFailedCard;
    bool backButtonRewardedFailed = true;
    std::string password;  // the gold cipher's password (a setting)
    std::string GameCenterLeaderboardID = "leaderboard";
    PendingGoldBonus pendingGoldBonus;
    GameEndPayout lastPayout;

    // ---- scene references ----
    std::vector<std::string> ai_names, ai_pictures;
    Image* deckHolder = nullptr;
    Image* deckHolder2 = nullptr;
    Node* throwedCards = nullptr;
    Node* rotationParent = nullptr;
    Node* rotationOpponentParent = nullptr;
    Node* movingCardParent = nullptr;
    Node* garbage = nullptr;
    Node* BackTaken = nullptr;
    Node* trash = nullptr;  // where a destroyed card waits for the end of the frame
    Image* usGlowImage = nullptr;
    Image* opponentGlowImage = nullptr;
    std::array<Image*, 4> Glows{};
    Text* deckListCountText = nullptr;
    Text* deckListCountText2 = nullptr;
    Text* throwedText = nullptr;
    Text* throwedText2 = nullptr;
    std::string venkorMark = "venkorMark";

    Text* usNameText = nullptr;
    Image* usImage = nullptr;
    Text* opName = nullptr;
    Image* opPic = nullptr;
    std::array<Text*, 4> playersName{};
    std::array<Image*, 4> playerPics{};
    Text* endCount = nullptr;
    Text* endCountText2 = nullptr;
    Text* usText = nullptr;
    Text* opponentText = nullptr;
    Text* usCardText = nullptr;
    Text* opponentCardText = nullptr;
    Text* usGoldText = nullptr;
    Text* opponentGoldText = nullptr;
    std::array<Text*, 4> pointsText{}, cardPointsText{}, playersGoldText{};

    Node* turnEndPanel = nullptr;
    Node* turnEndIkili = nullptr;
    Node* turnEndDortlu = nullptr;
    Text* turnEndUsName = nullptr;
    Text* turnEndOpName = nullptr;
    Image* turnEndUsPic = nullptr;
    Image* turnEndOpPic = nullptr;
    Text* turnEndUsPoint = nullptr;
    Text* turnEndOpPoint = nullptr;
    Text* turnEndUsPlusPoint = nullptr;
    Text* turnEndOpPlusPoint = nullptr;
    std::array<Image*, 4> turnPanelDortluPics{};
    std::array<Text*, 4> turnendPanelDortluNames{}, turnendPanelDortluPoints{},
        turnendPanelDortluPlusPoints{};

    Node* popUpEnding = nullptr;
    Node* vsPanel = nullptr;
    Node* dortluPanel = nullptr;
    Text* nameTextWinner = nullptr;
    Text* nameTextLoser = nullptr;
    Image* winnerImage = nullptr;
    Image* loserImage = nullptr;
    Text* winnerPointText = nullptr;
    Text* loserPointText = nullptr;
    Text* winLoseText = nullptr;
    Image* effectImage = nullptr;
    std::string rotatingEffectSprite = "effectRotating";
    std::string defaultEffectSprite = "effectDefault";
    std::array<Text*, 4> endPanelDortluNames{}, endPanelDortluPoints{};
    std::array<Image*, 4> endPanelDortluPics{};

    Node* ConsentPanel = nullptr;
    Node* otherGames = nullptr;
    engine::Button* rewardedVideoButton = nullptr;
    Text* rewardedText = nullptr;
    Node* giftHolder = nullptr;
    Node* wrongMovePanel = nullptr;

    Node* blofButton = nullptr;
    Node* okButton = nullptr;
    Node* showButton = nullptr;
    engine::Vec3 blofPos{}, okPos{};

    // Scene groups switched by the mode.
    Node* aiPlayersParent = nullptr;
    Node* vsParent = nullptr;
    Node* fligran1 = nullptr;
    Node* fligran2 = nullptr;

    // ---- lifecycle ----
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // ---- table (set-up, new game, clean-up, panels) ----
    void Init();
    void Esli_Init();
    void NewGame();
    void CleanGame();
    void DevamButton();
    void ReplayWithCreate();
    void Second_ReplayWithCreate(Node* card);
    void TurnEndSlide(Node* card);
    void TurnEndSlideNoCard();
    void TurnEndAttiributes();
    void DestroyOnEndMove(Node* card);
    void EndGamePanelAttiributes(int result);
    void EndDortluGamePanelAttiributes(bool won);
    void LoadOnlineLevel();
    void Restart();
    void ConsentButtonClicked(int choice);
    void AddGold();

    // ---- deck and deal ----
    void CreateDeck();
    void Esli_CreateDeck();
    void RealShuffle();
    void shuffleCards();
    void AnimateCardToCenter();
    void CreateAndAnimateCards(Node* tr);
    void ChangeParent(Node* card, int count);
    void Esli_ChangeParent(Node* card, int count);
    void ChangeParentFinal(Node* hand, Node* holder, int count);
    void SortCards(Node* hand);
    void cardFlip(Node* card);
    void cardFlip2(Node* card);
    void BackTakenCardsWithMark(Node* item, Node* parent);
    void FadeOutTaken(Node* slot);
    void Glows_Off();
    void InfiniteRotate(float angle, Node* tr, bool isalive);
    void LateForThrowedCards();
    void PlaceThrowedCards();

    // ---- referee ----
    void GameLogic();
    void ChangeParentLogic(Node* tr);
    void LateLogicChangeParent(Node* tr);
    void ClearCenterLatency();
    void ClearCenter();

    // ---- computer players ----
    void LetAIThrow();
    void Esli_LetAIThrow(int player);
    void LatencyForAIDeside(int i);

    // ---- bluff ----
    void OfferBlofButton();
    void BlofClicked();
    void ShowBlofButton();
    void ContinueClicked();
    void ShowClicked();
    void ContinueWithLatency();
    void TakeBlofZintu(int c);
    void CloseBlofButtons();
    // Clears an armed bluff and whitens its button (new game, bluff switched off).
    void DisarmBlof();

    // ---- human play ----
    void OnCardClick();
    bool CheckRightMove(Node* tr);
    void CloseMoveButton();
    void RewardedFailed();
    void RewardedCezaSuccess();
    void ThrowCardWithRewarded();
    void AddRewarded();

    // ---- helpers the other table components use ----
    Mode mode() const;
    bool blofOn();
    // The seat index of a container (0..3; at two seats 0 us, 1 opponent); -1 when unknown.
    int seatOf(const Node* container) const;
    Node* seatNode(int seat) const;
    std::vector<Node*> cardsIn(const Node* holder) const;
    std::vector<PlayCard> pileCards() const;
    Card* cardOf(Node* n) const;
    AIScript* aiOf(Node* seat) const;
    // Removes a card from its holder now (the object itself goes at the end of the frame).
    void destroyNow(Node* n);
    // "game_finished_blof_on" or "_off" by the bluff switch.
    void sendBlofEvent();
    void refreshScoreTexts();
    void colourTotals();
    // World position of a table offset from the screen centre.
    engine::Vec3 worldAt(float dx, float dy) const;
    bool isTall() const { return screenWidth / screenHeight < 0.5f; }
    // A refusal or take-back of the missed-capture panel is under way.
    bool wrongMoveResolving = false;

  private:
    EngineRandom engineRandom_;
    std::unique_ptr<TableMenus> defaultMenus_;
    std::unique_ptr<TableAds> defaultAds_;
    bool gameOver_ = false;
    bool claimAnswered_ = false;
    // Closes the answer buttons; true when this answer is the first to a pending claim.
    bool takeClaimAnswer();

    Node* makeCard(int id, bool clickable);
    void throwCard(Node* card, bool fromTap);
    void passTurn();
    void afterTurnPassed();
    void endOfDeal();
    void handEnd();
    void gameEndTest();
    void highlightsOff();
    void showEndOffer();
    void showEndEffect(bool rotating, engine::Color colour);
    void refreshDealOffer();
    void shuffleAndDeal(bool checkDuplicates);
    void setText(Text* t, const std::string& s);
    void setText(Text* t, int v);
    void showTaken(Node* card, Node* slot);
    void flyTo(Node* card, int seat, double delay, std::function<void()> landed);
    int drawDealer();
    void drawComputers(int avoid);
};

}  // namespace zintu::offline
