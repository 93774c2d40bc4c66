// Every fixed user-visible text of the game: 346 texts numbered 1 to 346,
// in two sets. Constructing a TextTables applies set A; a TextTablesSetB
// applies set A and then set B over it. Choosing a set overwrites the texts
// in place, so every reader sees the new set at its next read. Texts 1 to
// 310 and 338 to 344 and 346 are single texts, 311 to 332, 333, 334 and 345
// lists, 335 to 337 lists of lists.
using System;
using System.Globalization;

public class TextTables
{
    public const int Count = 346;
    public const int LastSingle = 310;
    public const int ImageFolderList = 333;
    public const int ScaleFolderList = 345;

    // Texts by role (their numbers).
    public const int OkCaption = 1, ConfirmCaption = 2, CancelCaption = 3, CloseCaption = 4, WaitingText = 5,
                     UnitWordA = 6, UnitWordB = 7, PaymentQuestion = 8, TwoPriceQuestion = 9,
                     ConnectionTimeout = 10, SessionExpired = 11, SmsSent = 12, SmsFailed = 13, RegionPickCaption = 14,
                     ProfileLabelA = 15, ProfileLabelB = 16, ConnectFailed = 17, ConnectFailedAgain = 18,
                     RetryCaption = 19, BackCaption = 20, OpenLinkCaption = 21, LaterCaption = 22, SessionEnded = 23,
                     LeftTable = 24, TableClosed = 25, OfflineNotice = 26, LogOutQuestion = 27, OptionsCaption = 28, ChatCaption = 29,
                     VisitCaption = 30, ReloadCaption = 31, RemoveContactQuestion = 32, SendCaption = 33,
                     QuickPlay = 100, OtherAccount = 101, SwitchAccountQuestion = 102, ReservedName = 103,
                     RegisterCaption = 104, LoginCaption = 105, RememberOnCaption = 106, RememberOffCaption = 107,
                     HelpText = 108, NoExtraQuestion = 109, TermsText = 110, ReadTermsCaption = 111,
                     SaveQuestion = 112, ResetQuestion = 113, CodePrompt = 114, StoreClearedText = 115,
                     RestartText = 116, ConnectingText = 117, NoServerListText = 118, NameLabel = 119,
                     PasswordLabel = 120, PasswordAgainLabel = 121, NameMissingText = 122, PasswordMissingText = 123,
                     PasswordAgainMissingText = 124, PasswordsDifferText = 125, CreateCaption = 126,
                     CreatingText = 127, CreateRefusedText = 128, CreatorTitle = 129, AccountFormTitle = 130,
                     AccountNameMissingText = 131, AccountPasswordMissingText = 132,
                     AccountPasswordsDifferText = 133, SubmitCaption = 134,
                     AltAmountTitle = 45;
    // The feature handlers' texts.
    public const int OfferAcceptCaption = 231, OfferDeclineCaption = 232, BoardGainText = 233, BoardLossText = 234,
                     HubCatalogueWaiting = 235, ThirteenTitle = 236, MeldTitle = 237, AmountPrompt = 238,
                     MarketOpen = 239, CardsShown = 240;
    // The hall, its lists and the tables.
    public const int FieldKeyboardCaption = 200, HallTitle = 201, HallChooseCaption = 202, HallMoreCaption = 203,
                     RoomListHeading = 204, RoomOpenCaption = 205, RoomBackCaption = 206, RoomMoreCaption = 207,
                     RoomMenuTables = 208, RoomMenuLeave = 209, RoomMenuInfo = 210, TableJoinCaption = 211,
                     TableQuickCaption = 212, TableNumberCaption = 213, TablePasswordPrompt = 214,
                     TableNumberPrompt = 215, TableRefreshText = 216, LowBalanceText = 217, TableMenuCaption = 218,
                     LeaveTableCaption = 219, StartCaption = 220, ReadyCaption = 221, CancelReadyCaption = 222,
                     WaitCaption = 223, NotAllReadyText = 224, PasswordSetText = 225, LeaveWarningText = 226,
                     MenuSettings = 250, MenuKick = 251, MenuView = 252, MenuInfo = 253, MenuAux = 254,
                     MenuLeave = 255, MenuSetBet = 256, MenuMaxPlayers = 257, MenuSetPassword = 258,
                     BetPrompt = 259, LeftTheTableText = 260, TableWord = 261, RoomWord = 262;
    // The group titles of the room list.
    public const int RoomGroupTitles = 263;
    // The gem duel's keys.
    public const int GemSelectCaption = 264, GemPassCaption = 265;
    // The dice table's keys and banner.
    public const int DiceConfirmCaption = 266, DiceAgainCaption = 267, DicePickTargetCaption = 268,
                     DiceUndoCaption = 269, DiceMoveCaption = 270, DiceBetCaption = 288, DiceTurnBanner = 289;
    // The shedding table's keys, bubbles and combination names.
    public const int SheddingPassCaption = 290, SheddingLowestText = 291, SheddingCannotBeatText = 292,
                     SheddingPassQuestion = 293, SheddingStartsText = 294, SheddingPlaceText = 295,
                     CombinationNames = 296;
    // The options dialog: its close key and, per row, the off and on texts and the title.
    public const int OptionsCloseCaption = 297, OptionRowsA = 298, OptionRowsB = 299, OptionRowsC = 300;
    // The lists by role.
    public const int CardLabelList = 325;

    // The single texts by number (element 0 unused).
    public static readonly string[] texts = new string[Count + 1];
    // The text lists by number: 311 to 334 and 345.
    public static readonly string[][] lists = new string[Count + 1][];
    // The lists of lists: 335, 336 and 337.
    public static readonly string[][][] groups = new string[Count + 1][][];

    static readonly int[] ListLengths = { 3, 4, 3, 2, 4, 2, 2, 4, 3, 8, 5, 4, 3, 2, 6, 3, 2, 4, 4, 8, 5, 2 };
    const int FirstList = 311, ListLengthOf334 = 7;
    static readonly int[] GroupSizes = { 3, 5, 2 };

    // Texts the first set leaves as the class starts them; the second set
    // gives them its own.
    static readonly int[] KeptBySetA = { 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 96, 97, 159 };
    static readonly int[] KeptBySetB = { 53, 271, 272, 273, 274, 275, 276, 281, 284, 285, 286, 301, 303, 305, 306, 332, 344 };
    static readonly int[] AddedBySetB = { 76, 77, 78, 79, 81, 82, 83, 84, 85, 86, 96, 97, 159 };

    static TextTables()
    {
        for (int n = 74; n <= 86; n++)
            texts[n] = Wording('S', n);
        texts[96] = Wording('S', 96);
        texts[97] = Wording('S', 97);
        texts[346] = Wording('S', 346);
        lists[ImageFolderList] = new[] { "images1/", "images1/", "images2/" };
        lists[ScaleFolderList] = new[] { lists[ImageFolderList][1], lists[ImageFolderList][2] };
    }

    public TextTables()
    {
        for (int n = 1; n <= Count; n++)
            if (Array.IndexOf(KeptBySetA, n) < 0 && n != ImageFolderList && n != ScaleFolderList && n != 346)
                Assign(n, 'A');
        texts[274] = "";
    }

    // Set B's texts over set A's (the constructor of TextTablesSetB).
    protected void ApplySetB()
    {
        for (int n = 1; n <= Count; n++)
        {
            bool setA = Array.IndexOf(KeptBySetA, n) < 0 && n != ImageFolderList && n != ScaleFolderList && n != 346;
            if ((setA && Array.IndexOf(KeptBySetB, n) < 0) || Array.IndexOf(AddedBySetB, n) >= 0)
                Assign(n, 'B');
        }
        texts[249] = "";
        texts[287] = "";
        lists[328] = new[] { Wording('B', 3281), Wording('B', 3282), Wording('B', 3283) };
    }

    static void Assign(int n, char set)
    {
        if (n <= LastSingle || (n >= 338 && n <= 344) || n == 346)
        {
            texts[n] = Wording(set, n);
        }
        else if (n >= 335 && n <= 337)
        {
            var group = new string[GroupSizes[n - 335]][];
            for (int i = 0; i < group.Length; i++)
                group[i] = new[] { Wording(set, n * 100 + i) };
            groups[n] = group;
        }
        else
        {
            int length = n == 334 ? ListLengthOf334 : ListLengths[n - FirstList];
            var list = new string[length];
            for (int i = 0; i < length; i++)
                list[i] = n == CardLabelList ? CardLabels[i] : Wording(set, n * 10 + i + 1);
            lists[n] = list;
        }
    }

    static readonly string[] CardLabels = { "Name: ", "Score: ", "Wins", "Losses", "Draws", "Friends" };

    // The role texts have their words; the others a numbered text of their set.
    static string Wording(char set, int n)
    {
        string role = RoleWording(set, n);
        if (role != null)
            return role;
        return (set == 'B' ? "Text " : set == 'S' ? "Note " : "Message ") + n.ToString(CultureInfo.InvariantCulture);
    }

    static string RoleWording(char set, int n)
    {
        bool b = set == 'B';
        switch (n)
        {
        case OkCaption: return "OK";
        case ConfirmCaption: return b ? "Confirm" : "Yes";
        case CancelCaption: return b ? "Back" : "Cancel";
        case CloseCaption: return "Close";
        case WaitingText: return b ? "One moment, please" : "Please wait";
        case UnitWordA: return " gold";
        case UnitWordB: return " gems";
        case PaymentQuestion: return b ? "Pay now" : "Pay";
        case TwoPriceQuestion: return "Pay with";
        case ConnectionTimeout: return b ? "The server did not answer." : "The connection timed out.";
        case SessionExpired: return b ? "Your session has expired." : "The session has ended.";
        case SmsSent: return b ? "Your message has been sent." : "The message was sent.";
        case SmsFailed: return b ? "Your message could not be sent." : "The message could not be sent.";
        case RegionPickCaption: return b ? "Enter" : "Go";
        case ProfileLabelA: return "unranked";
        case ProfileLabelB: return "rank";
        case ConnectFailed: return b ? "No server answers." : "The server cannot be reached.";
        case ConnectFailedAgain: return b ? "Still no server answers." : "The server still cannot be reached.";
        case OfflineNotice: return b ? "No connection" : "Offline";
        case LogOutQuestion: return b ? "Leave the game?" : "Log out?";
        case OptionsCaption: return "Options";
        case ChatCaption: return "Chat";
        case VisitCaption: return "Visit";
        case ReloadCaption: return b ? "Refresh" : "Reload";
        case RemoveContactQuestion: return b ? "Remove this contact?" : "Remove from your contacts?";
        case SendCaption: return "Send";
        case QuickPlay: return b ? "Play now" : "Quick play";
        case OtherAccount: return b ? "Other account" : "Another account";
        case SwitchAccountQuestion: return b ? "Use another account?" : "Leave the remembered account?";
        case ReservedName: return b ? "This name cannot be used." : "That name is reserved.";
        case RegisterCaption: return b ? "Sign up" : "Register";
        case LoginCaption: return b ? "Enter" : "Log in";
        case RememberOnCaption: return b ? "Stay signed in" : "Remember me";
        case RememberOffCaption: return b ? "Do not stay signed in" : "Do not remember";
        case HelpText: return b ? "Pick a server, then log in." : "Choose a server and log in.";
        case NoExtraQuestion: return b ? "Continue without a code?" : "Register without a friend code?";
        case TermsText: return b ? "Accept the rules of the game?" : "Do you accept the terms of play?";
        case ReadTermsCaption: return b ? "Show" : "Read";
        case SaveQuestion: return b ? "Keep the account here?" : "Save your account on this device?";
        case ResetQuestion: return b ? "Clear the data and quit?" : "Forget everything and quit?";
        case CodePrompt: return b ? "Your code" : "Enter your code";
        case StoreClearedText: return b ? "The data is cleared." : "The stored data was cleared.";
        case RestartText: return b ? "Start the game again." : "Please restart the game.";
        case ConnectingText: return b ? "Connecting to the server..." : "Connecting...";
        case NoServerListText: return b ? "No server list is available." : "The server list could not be loaded.";
        case NameLabel: return b ? "Account" : "Name";
        case PasswordLabel: return b ? "Password" : "Password";
        case PasswordAgainLabel: return b ? "Repeat" : "Again";
        case NameMissingText: return b ? "A name is needed." : "Please enter a name.";
        case PasswordMissingText: return b ? "A password is needed." : "Please enter a password.";
        case PasswordAgainMissingText: return b ? "Repeat the password." : "Please repeat the password.";
        case PasswordsDifferText: return b ? "The two passwords are not the same." : "The passwords differ.";
        case CreateCaption: return b ? "Create" : "Done";
        case CreatingText: return b ? "One moment" : "Creating your character";
        case CreateRefusedText: return b ? "Please try another look." : "The character could not be created.";
        case CreatorTitle: return b ? "Character" : "Your look";
        case AccountFormTitle: return b ? "Account" : "Your account";
        case AccountNameMissingText: return b ? "An account name is needed." : "Please enter an account name.";
        case AccountPasswordMissingText: return b ? "The password is needed twice." : "Please enter the password twice.";
        case AccountPasswordsDifferText: return b ? "The passwords do not match." : "The two passwords differ.";
        case SubmitCaption: return b ? "Submit" : "Send";
        case RetryCaption: return b ? "Try again" : "Retry";
        case BackCaption: return "Back";
        case OpenLinkCaption: return "Open";
        case LaterCaption: return "Later";
        case SessionEnded: return b ? "You have been disconnected." : "The connection to the server ended.";
        case AltAmountTitle: return b ? "Coins" : "Gold";
        case FieldKeyboardCaption: return "Enter text";
        case HallTitle: return b ? "Game hall" : "Games";
        case HallChooseCaption: return b ? "Play" : "Choose";
        case HallMoreCaption: return "More";
        case RoomListHeading: return "Rooms: ";
        case RoomOpenCaption: return "Open";
        case RoomBackCaption: return "Menu";
        case RoomMoreCaption: return "Games";
        case RoomMenuTables: return "Quick table";
        case RoomMenuLeave: return "Leave the rooms";
        case RoomMenuInfo: return "My information";
        case TableJoinCaption: return "Join";
        case TableQuickCaption: return "Quick";
        case TableNumberCaption: return "Number";
        case TablePasswordPrompt: return "Table password";
        case TableNumberPrompt: return "Table number";
        case TableRefreshText: return "Refreshing the tables";
        case LowBalanceText: return "Your balance is too low for this bet.";
        case TableMenuCaption: return "Menu";
        case LeaveTableCaption: return "Leave";
        case StartCaption: return "Start";
        case ReadyCaption: return "Ready";
        case CancelReadyCaption: return "Not ready";
        case WaitCaption: return "Wait";
        case NotAllReadyText: return "Not every player is ready.";
        case PasswordSetText: return "The table password is set.";
        case LeaveWarningText: return "A game is running. Leave the table anyway?";
        case MenuSettings: return "Table settings";
        case MenuKick: return "Remove a player";
        case MenuView: return "View a player";
        case MenuInfo: return "My information";
        case MenuAux: return "Friends";
        case MenuLeave: return "Leave the table";
        case MenuSetBet: return "Set the bet";
        case MenuMaxPlayers: return "Players at most";
        case MenuSetPassword: return "Set a password";
        case BetPrompt: return "Bet";
        case LeftTheTableText: return " has left the table.";
        case TableWord: return " table ";
        case RoomWord: return "Room ";
        case OptionsCloseCaption: return "Save";
        case OptionRowsA: return "Off|On|Music";
        case OptionRowsB: return "Off|On|Sounds";
        case OptionRowsC: return "Off|On|Volume";
        case SheddingPassCaption: return "Pass";
        case SheddingLowestText: return "The lowest card must be played first.";
        case SheddingCannotBeatText: return "That does not beat the table.";
        case SheddingPassQuestion: return "Pass this turn?";
        case SheddingStartsText: return " starts.";
        case SheddingPlaceText: return "Place ";
        case CombinationNames: return "One card|Run|Pair|Three of a kind|Three pairs|Four pairs|Four of a kind";
        case DiceConfirmCaption: return "Done";
        case DiceAgainCaption: return "Again";
        case DicePickTargetCaption: return "Move to";
        case DiceUndoCaption: return "Undo";
        case DiceMoveCaption: return "Move";
        case DiceBetCaption: return "Bet";
        case DiceTurnBanner: return "Your turn";
        case GemSelectCaption: return "Select";
        case GemPassCaption: return "Pass";
        case RoomGroupTitles: return "Beginners|Players|Masters|Champions";
        case TableClosed: return b ? "The game at this table has ended." : "This table has closed.";
        case LeftTable: return b ? "You are no longer at the table." : "You have left the table.";
        case OfferAcceptCaption: return b ? "Accept" : "Yes";
        case OfferDeclineCaption: return b ? "Decline" : "No";
        case BoardGainText: return " wins ";
        case BoardLossText: return " loses ";
        case HubCatalogueWaiting: return b ? "Fetching the hub" : "Loading the hub";
        case ThirteenTitle: return "Thirteen";
        case MeldTitle: return "Meld";
        case AmountPrompt: return b ? "How much?" : "Enter an amount";
        case MarketOpen: return b ? "The market is open." : "The market has opened.";
        case CardsShown: return b ? "Cards shown" : "Shows the cards";
        }
        return null;
    }

    public static string Get(int n)
    {
        return texts[n];
    }

    // A role text, in the first set's wording before any table is made.
    public static string Role(int n)
    {
        return texts[n] ?? Wording('A', n);
    }

    public static string okCaption { get { return texts[OkCaption]; } }
    public static string confirmCaption { get { return texts[ConfirmCaption]; } }
    public static string cancelCaption { get { return texts[CancelCaption]; } }
    public static string closeCaption { get { return texts[CloseCaption]; } }
    public static string waitingText { get { return texts[WaitingText]; } }
    public static string tableClosedText { get { return texts[TableClosed]; } }
    public static string leftTableText { get { return texts[LeftTable]; } }
    public static string unitWordA { get { return texts[UnitWordA]; } }
    public static string unitWordB { get { return texts[UnitWordB]; } }
    public static string paymentQuestion { get { return texts[PaymentQuestion]; } }
    public static string twoPriceQuestion { get { return texts[TwoPriceQuestion]; } }
    public static string connectionTimeoutText { get { return texts[ConnectionTimeout]; } }
    public static string regionPickCaption { get { return texts[RegionPickCaption]; } }
    public static string profileLabelA { get { return texts[ProfileLabelA]; } }
    public static string profileLabelB { get { return texts[ProfileLabelB]; } }
    public static string[] cardLabels { get { return lists[CardLabelList]; } }
    public static string connectFailedText { get { return texts[ConnectFailed]; } }
    public static string connectFailedAgainText { get { return texts[ConnectFailedAgain]; } }
    public static string retryCaption { get { return texts[RetryCaption]; } }
    public static string backCaption { get { return texts[BackCaption]; } }
    public static string openLinkCaption { get { return texts[OpenLinkCaption]; } }
    public static string laterCaption { get { return texts[LaterCaption]; } }
    public static string smsSentText { get { return texts[SmsSent]; } }
    public static string smsFailedText { get { return texts[SmsFailed]; } }
    public static string sessionEndedText { get { return texts[SessionEnded]; } }
    public static string offlineNotice { get { return texts[OfflineNotice]; } }
    public static string offerAcceptCaption { get { return texts[OfferAcceptCaption]; } }
    public static string offerDeclineCaption { get { return texts[OfferDeclineCaption]; } }
    public static string boardGainText { get { return texts[BoardGainText]; } }
    public static string boardLossText { get { return texts[BoardLossText]; } }
    public static string hubCatalogueWaitingText { get { return texts[HubCatalogueWaiting]; } }
    public static string logOutQuestion { get { return texts[LogOutQuestion]; } }
    // The room list's titles of the card games: thirteen cards, then meld.
    public static string[] cardGameTitles { get { return new[] { texts[ThirteenTitle], texts[MeldTitle] }; } }
    public static string amountPrompt { get { return texts[AmountPrompt]; } }
    public static string marketOpenText { get { return texts[MarketOpen]; } }
    public static string cardsShownText { get { return texts[CardsShown]; } }
    public static string optionsCaption { get { return texts[OptionsCaption]; } }
    public static string chatCaption { get { return texts[ChatCaption]; } }
    public static string visitCaption { get { return texts[VisitCaption]; } }
    public static string reloadCaption { get { return texts[ReloadCaption]; } }
    public static string removeContactQuestion { get { return texts[RemoveContactQuestion]; } }
    public static string sendCaption { get { return texts[SendCaption]; } }
    public static string quickPlayText { get { return texts[QuickPlay]; } }
    public static string otherAccountText { get { return texts[OtherAccount]; } }
    public static string switchAccountQuestion { get { return texts[SwitchAccountQuestion]; } }
    public static string reservedNameText { get { return texts[ReservedName]; } }
    public static string registerCaption { get { return texts[RegisterCaption]; } }
    public static string loginCaption { get { return texts[LoginCaption]; } }
    public static string rememberOnCaption { get { return texts[RememberOnCaption]; } }
    public static string rememberOffCaption { get { return texts[RememberOffCaption]; } }
    public static string helpText { get { return texts[HelpText]; } }
    public static string noExtraQuestion { get { return texts[NoExtraQuestion]; } }
    public static string termsText { get { return texts[TermsText]; } }
    public static string readTermsCaption { get { return texts[ReadTermsCaption]; } }
    public static string saveQuestion { get { return texts[SaveQuestion]; } }
    public static string resetQuestion { get { return texts[ResetQuestion]; } }
    public static string codePrompt { get { return texts[CodePrompt]; } }
    public static string storeClearedText { get { return texts[StoreClearedText]; } }
    public static string restartText { get { return texts[RestartText]; } }
    public static string connectingText { get { return texts[ConnectingText]; } }
    public static string noServerListText { get { return texts[NoServerListText]; } }
    public static string nameLabel { get { return texts[NameLabel]; } }
    public static string passwordLabel { get { return texts[PasswordLabel]; } }
    public static string passwordAgainLabel { get { return texts[PasswordAgainLabel]; } }
    public static string nameMissingText { get { return texts[NameMissingText]; } }
    public static string passwordMissingText { get { return texts[PasswordMissingText]; } }
    public static string passwordAgainMissingText { get { return texts[PasswordAgainMissingText]; } }
    public static string passwordsDifferText { get { return texts[PasswordsDifferText]; } }
    public static string createCaption { get { return texts[CreateCaption]; } }
    public static string creatingText { get { return texts[CreatingText]; } }
    public static string createRefusedText { get { return texts[CreateRefusedText]; } }
    // The room's placement refusals: not on free floor, the same item
    // already there, a wall item not on floor below a wall.
    public static readonly string[] roomRefusals = { "There is no free floor for it here.",
                                                     "One of these already stands here.",
                                                     "This belongs on the floor below a wall." };
    // Between a catalogue group and the item's name.
    public const string groupSeparator = " - ";
    // The room's captions, titles and messages.
    public const string roomApplyFloorCaption = "Lay floor", roomFinishFloorCaption = "Finish",
                        roomIdleCaption = "Wait", roomMenuCaption = "Room", roomFlipCaption = "Turn",
                        roomShelfCaption = "Shelf", roomFurnishCaption = "Furnish", roomVisitCaption = "Visit",
                        roomNoteCaption = "Note", roomLeaveCaption = "Leave", roomCatalogueCaption = "Catalogue",
                        roomFloorsCaption = "Floors", roomMoveCaption = "Move items", roomOwnRoomCaption = "My room",
                        roomPeopleCaption = "Who is here", roomClearCaption = "Clear the room",
                        roomFormCaption = "Send a request", roomTakeUpCaption = "Take up",
                        roomTakeBackCaption = "Take back", roomDoneCaption = "Done",
                        roomFloorConfirmCaption = "Pay", roomFloorCancelCaption = "Undo",
                        roomGoCaption = "Go there", roomOfferCaption = "Take", roomSendCaption = "Send",
                        roomCloseCaption = "Close";
    public const string roomNotePrompt = "Your note", roomTakeBackText = "Take this item back?",
                        roomNoItemText = "Nothing stands here.", roomNobodyText = "Nobody is in this room.",
                        roomClearText = "Put every item back on the shelf?", roomListPrompt = "Your text",
                        roomShelfRowTitle = "Shelf", roomPricePrefix = "Price: ", roomPriceSuffix = ".",
                        roomDurationOpening = " (", roomDurationClosing = ")", roomPriceSeparator = " / ",
                        roomSecondCurrencyWord = " gems";
    public static readonly string[] roomShelfTitles = { "Shelf", "Room" };
    public static readonly string[] roomFormTitles = { "Request", "Fill in all three lines" };
    public static string creatorTitle { get { return texts[CreatorTitle]; } }
    public static string accountFormTitle { get { return texts[AccountFormTitle]; } }
    public static string accountNameMissingText { get { return texts[AccountNameMissingText]; } }
    public static string accountPasswordMissingText { get { return texts[AccountPasswordMissingText]; } }
    public static string accountPasswordsDifferText { get { return texts[AccountPasswordsDifferText]; } }
    public static string submitCaption { get { return texts[SubmitCaption]; } }
    public static string[] registrationMessages
    {
        get { return new[] { nameMissingText, passwordMissingText, passwordAgainMissingText, passwordsDifferText }; }
    }

    // The server's layout styles 1 and 2 use the second text set.
    public static void ApplyServerStyle()
    {
        new TextTablesSetB();
    }

    // The image-folder prefix of the canvas's scale (list 333); an index
    // outside 0 to 2 is an IndexOutOfRangeException.
    public static string PickByIndex()
    {
        return lists[ImageFolderList][GameCanvas.uiScale];
    }

    // The hall's game names (one per hall entry) and the shorter names of
    // the portrait screens.
    static readonly string[] HallNames = { "Meld cards", "Shedding cards", "Gem duel", "Dice table", "More games" };
    static readonly string[] ShortNames = { "Meld", "Shedding", "Gems", "Dice", "More" };
    public const string UnknownTitle = "Other";

    public static string[] HallGameNames() { return HallNames; }
    public static string[] GameNames() { return ShortNames; }

    // Entry i of a title list; an index the list does not have gets a
    // fallback title (the index may come from the server).
    public static string TitleAt(string[] list, int i)
    {
        return list != null && i >= 0 && i < list.Length ? list[i] : UnknownTitle;
    }

    public static string[] OptionRowTexts(int row)
    {
        return Role(OptionRowsA + (row < 0 ? 0 : row > 2 ? 2 : row)).Split('|');
    }

    public static string[] RoomGroupTitleList() { return Role(RoomGroupTitles).Split('|'); }

    public static string ImageFolder(int scale)
    {
        return lists[ImageFolderList][scale];
    }

    public const string AltAmountText = "Bonus";
    // The widget panel's labels and the unit after an amount.
    public static string PanelNameLabel = "Name: ", PanelAmountLabel = "Coins: ", CurrencyUnit = " c";

    // The place names of the map: texts A and B and the third list (four
    // entries; three once the server's language value replaces it).
    public static string placeTextA = "Wilderness", placeTextB = "Water";
    public static string[] placeList = { "North Quarter", "East Quarter", "South Quarter", "West Quarter" };

    public static string FlagTextA()
    {
        return MapScreen.AltAmountMode ? AltAmountText : texts[AltAmountTitle];
    }

    // The help and information pages: shapes of texts per inner list.
    static readonly int[][] PageShapes = {
        new[] { 4, 2, 2, 2, 2, 2 }, new[] { 2, 2, 2 }, new[] { 2, 2, 2 }, new[] { 1 }, new[] { 3, 2, 2, 2 },
        new[] { 6, 2, 2, 3, 1, 2, 3 }, new[] { 2, 2 }, new[] { 2, 1, 1, 1, 1, 1, 1, 1 }, new[] { 1 },
    };

    // Pages 1 to 9; each call gives new lists.
    public static string[][] BuildPages(int member)
    {
        int[] shape = PageShapes[member - 1];
        var pages = new string[shape.Length][];
        for (int i = 0; i < shape.Length; i++)
        {
            pages[i] = new string[shape[i]];
            for (int j = 0; j < shape[i]; j++)
                pages[i][j] = (j == 0 ? "Page " : "Line ") + member + "." + (i + 1) + "." + (j + 1);
        }
        return pages;
    }

    // Pages 10: the server names by group and region; entry 0 of a region is
    // its title, entry (server + 1) the server's name.
    public static string[][][] BuildServerNames()
    {
        return new[] {
            new[] {
                new[] { "Europe", "Server 1", "Server 2", "Server 3", "Server 4", "Server 5", "Server 6", "Server 7" },
                new[] { "Asia", "Server A", "Server B", "Server C" },
            },
            new[] { new[] { "Local", "Local server" } },
        };
    }
}

public class TextTablesSetB : TextTables
{
    public TextTablesSetB()
    {
        ApplySetB();
    }
}
