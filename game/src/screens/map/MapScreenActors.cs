// The server's updates of the actors on the map: moves, item changes and
// a choice question for the player.
public partial class MapScreen
{
    public const int MaxAnswers = 3;

    // A move of another player: a player still being placed jumps there, a
    // busy one only leaves its activity; otherwise the step is queued.
    public void MoveObject(int id, short x, short y, sbyte facing)
    {
        PlayerCharacter me = GameSetup.player;
        if (id == me.Id || sequenceActive)
            return;
        PlayerCharacter player = WorldController.FindPlayerById(id);
        if (player == null)
            return;
        if (player.placedFlag != 0 && (player.InteractionKind == 0 || GameCanvas.currentScreen is ActionMenuView ||
                                       GameCanvas.currentScreen is PlayerListView))
        {
            player.placedFlag = 0;
            player.SetPosition(x, y);
        }
        if (player.State == -3)
            player.State = 0;
        player.InteractionFromId = -1;
        if (player.InteractionKind != 0)
            return;
        player.Path.AddElement(new MapPoint(x, y, facing));
    }

    static ItemEntry FindItem(PlayerCharacter player, short item)
    {
        foreach (object each in player.items)
        {
            var entry = each as ItemEntry;
            if (entry != null && entry.id == item)
                return entry;
        }
        return null;
    }

    // -36: another player on the map puts an item away.
    public void RemoveObjectItem(int id, short item)
    {
        if (id == GameSetup.player.Id)
            return;
        PlayerCharacter player = WorldController.FindPlayerById(id);
        ItemEntry entry = player == null ? null : FindItem(player, item);
        if (entry != null)
            player.items.RemoveElement(entry);
    }

    // -48: a companion item calls or sends away the companion; any other
    // item is put on or taken off.
    public void ApplyObjectItem(int id, short item)
    {
        PlayerCharacter player = WorldController.FindPlayerById(id);
        if (player == null)
            return;
        ObjectTemplate template = ObjectTemplate.Find(item);
        if (template != null && template.kind == ObjectTemplate.FigureKind)
        {
            if (item == player.SpecialItemId)
            {
                CompanionActor companion = WorldController.FindCompanionByOwnerId(id);
                if (companion != null)
                {
                    WorldController.RemoveObject(companion);
                    player.SpecialItemId = -1;
                }
            }
            else
            {
                CompanionActor old = WorldController.FindCompanionByOwnerId(id);
                if (old != null)
                    WorldController.RemoveObject(old);
                player.SpecialItemId = item;
                WorldController.AddCompanionOf(player);
                FeatureServiceA.RequestMinus70(id);
            }
        }
        else
        {
            ItemEntry entry = FindItem(player, item);
            if (entry != null)
                player.items.RemoveElement(entry);
            else
            {
                player.items.AddElement(new ItemEntry(item));
                player.SortInnerList();
            }
        }
        if (id != GameSetup.player.Id)
            return;
        if (GameCanvas.currentScreen != null && GameCanvas.currentScreen == ListScreen.Existing())
            ListScreen.Existing().Close();
        GameCanvas.EndWaiting();
    }

    // -77: the question with one command per answer; none, or more than
    // three, show nothing.
    public void ShowChoice(int id, sbyte kind, string question, string[] answers)
    {
        int n = answers == null ? 0 : answers.Length;
        if (n < 1 || n > MaxAnswers)
            return;
        var commands = new Command[n];
        for (int i = 0; i < n; i++)
            commands[i] = new Command(answers[i], new ChoiceRequestAction(id, kind, (sbyte)i));
        if (n == 1)
            GameCanvas.popup.ShowOne(question, commands[0]);
        else if (n == 2)
            GameCanvas.popup.ShowTwo(question, commands[0], commands[1]);
        else
            GameCanvas.popup.ShowThree(question, commands[0], commands[1], commands[2]);
    }
}

// An answer to the server's question: the question's id, its kind and the answer.
public class ChoiceRequestAction : ActionCallback
{
    readonly int id;
    readonly sbyte kind, answer;

    public ChoiceRequestAction(int id, sbyte kind, sbyte answer)
    {
        this.id = id;
        this.kind = kind;
        this.answer = answer;
    }

    public void Run() { FeatureServiceD.RequestMinus77(id, kind, answer); }
}
