// What happens between the players on the map: chat lines over their
// heads, the encounters the server announces, and the two-participant
// scene with its host, the two participants and the seated spectators.
public partial class MapScreen
{
    // Anywhere in a line: the line goes to the selected player alone.
    public const string PrivateMarker = "/w ";
    // At the start of a line: the selected player's bubble is quoted.
    public const string QuoteMarker = ">> ";
    public const string QuoteOpen = " [", QuoteSeparator = "|", QuoteClose = "] ";
    public const string PartnerChatMarker = "*";
    public const int SpeechDuration = 100;
    public const string NoticeSeparator = " ";
    public const string ItemGivenText = "gives", ItemGivenToText = "to", GreetingText = "greets", RefusalText = "turns away from";
    public const string NamesJoiner = " and ";
    public const int HostId = -100;
    public const int SequenceSound = 82;
    public const string OpeningLine = "Welcome, {0} and {1}!";
    public static readonly string[] HostLines = { "{0} and {1}, take your places.", "Are you ready?", "Then begin!",
                                                  "Good luck!" };
    public static readonly int[] HostLineDurations = { 200, 200, 150, 100 };

    // ---- chat

    public void SubmitChat(string text) { SendChat(text, true); }

    public override void OnTextEntered(string text) { SendChat(text, false); }

    void SendChat(string text, bool echo)
    {
        if (text == null || text.Trim().Length == 0)
            return;
        var target = selectedPlayer as PlayerCharacter;
        if (text.Contains(PrivateMarker))
        {
            if (target != null)
                RequestService.GetInstance().RequestMinus72(target.Id, text);
            return;
        }
        if (text.StartsWith(QuoteMarker, System.StringComparison.Ordinal) && target != null &&
            target.CurrentBubble != null && target.CurrentBubble.Lines != null && target.CurrentBubble.Lines.Length > 0)
        {
            var quoted = new System.Text.StringBuilder(text).Append(QuoteOpen);
            foreach (string line in target.CurrentBubble.Lines)
                quoted.Append(QuoteSeparator).Append(line);
            quoted.Append(QuoteClose);
            RequestService.GetInstance().RequestMinus72(target.Id, quoted.ToString());
            return;
        }
        if (echo)
            ShowSpeech(GameSetup.player.Id, text);
        FeatureServiceD.RequestText(text);
    }

    // A line over an actor; players' lines also go to the chat log.
    public void ShowSpeech(int id, string text)
    {
        int map = WorldController.CurrentMapId;
        if (map == 24 || map == 53)
            return;
        PlayerCharacter player = id == GameSetup.player.Id ? GameSetup.player : WorldController.FindPlayerById(id);
        if (player == null)
            return;
        if (player.CurrentBubble != null)
            player.CurrentBubble.AddText(SpeechDuration, text);
        else
        {
            player.CurrentBubble = new SpeechBubble(SpeechDuration, text, (sbyte)(id >= FirstCharacterId ? 1 : 0));
            player.CurrentBubble.SetAnchor(player.X, player.Y - Actor.BubbleRise);
        }
        if (id == GameSetup.player.InteractionToId)
            GameCanvas.chatMarker = PartnerChatMarker;
        if (id < FirstCharacterId)
            ChatLogView.GetInstance().AddPublicLine(player.Name, text);
    }

    // ---- encounters

    public void StartSocialEncounter(int initiator, int target, int code, string text, short value)
    {
        if (code == -1)
            GameCanvas.ShowMessage(text);
        else
            StartEncounter(1, initiator, target, code, value);
    }

    public void StartItemEncounter(int initiator, int target, int code, string text, int u, int v, int a, int b, int c)
    {
        if (code == -1)
        {
            GameCanvas.ShowMessage(text);
            return;
        }
        if (initiator == GameSetup.player.Id)
            GameSetup.player.RefreshAmounts(a, b, c);
        StartEncounter(0, initiator, target, code, 0);
    }

    static PlayerCharacter FindPlayer(int id)
    {
        return id == GameSetup.player.Id ? GameSetup.player : WorldController.FindPlayerById(id);
    }

    public void StartEncounter(int kind, int initiatorId, int targetId, int code, short value)
    {
        RuntimeUtil.Log("MapScreen: encounter " + code);
        PlayerCharacter initiator = FindPlayer(initiatorId), target = FindPlayer(targetId);
        if (initiator == null || target == null || initiator.InteractionKind != 0 || target.InteractionKind != 0)
            return;
        initiator.InteractionToId = targetId;
        initiator.InteractionFromId = initiatorId;
        target.InteractionFromId = initiatorId;
        target.InteractionToId = targetId;
        PlayerCharacter me = GameSetup.player;
        if (initiator == me)
        {
            int sx = me.X >= target.X ? target.X + 15 : target.X - 15;
            me.TargetX = sx;
            me.TargetY = target.Y;
            SendPosition(sx, target.Y, me.Facing);
        }
        if (target == me)
            SendPosition(me.X, me.Y, initiator.Facing == Actor.FacingRight ? Actor.FacingLeft : Actor.FacingRight);
        if (kind != 1)
        {
            initiator.InteractionKind = 9;
            target.InteractionKind = 8;
            target.InteractionExtra = -1;
            target.EncounterItem = code;
            ObjectTemplate item = ObjectTemplate.Find((short)code);
            string itemName = item == null ? "" : (item.kind >= 0 ? CatalogueManagerA.NameOf(item) : item.name);
            AddNotice(initiator.Name + NoticeSeparator + ItemGivenText + NoticeSeparator + itemName + NoticeSeparator +
                      ItemGivenToText + NoticeSeparator + target.Name);
        }
        else
        {
            target.InteractionExtra = -1;
            switch (code)
            {
            case 100: ApproachFront(initiator, target); break;
            case 101: ApproachSide(initiator, target); break;
            case 102:
            case 103:
                initiator.InteractionKind = target.InteractionKind = 12;
                initiator.InteractionDelay = target.InteractionDelay = value;
                AddNotice(initiator.Name + NoticeSeparator + GreetingText + NoticeSeparator + target.Name);
                break;
            case 0:
                initiator.InteractionKind = target.InteractionKind = -3;
                AddNotice(initiator.Name + NoticeSeparator + RefusalText + NoticeSeparator + target.Name);
                break;
            default: AddNotice(initiator.Name + NamesJoiner + target.Name); break;
            }
        }
        foreach (PlayerCharacter p in new[] { target, initiator })
        {
            p.AnimStep = 0;
            p.SetFrameFromRow(p.State);
        }
    }

    public void ApproachFront(PlayerCharacter initiator, PlayerCharacter target)
    {
        if (target.InteractionKind != 0)
            return;
        initiator.InteractionKind = target.InteractionKind = -2;
        initiator.Path.RemoveAllElements();
        target.Path.RemoveAllElements();
        initiator.Partner = target;
        initiator.MoveTo(target.X, target.Y + 5);
    }

    public void ApproachSide(PlayerCharacter initiator, PlayerCharacter target)
    {
        if (target.InteractionKind != 0)
            return;
        initiator.InteractionKind = target.InteractionKind = 11;
        initiator.Path.RemoveAllElements();
        target.Path.RemoveAllElements();
        initiator.Partner = target;
        initiator.MoveTo(initiator.X < target.X ? target.X - 20 : target.X + 20, target.Y + 2);
    }

    // ---- the two-participant sequence

    // The steps of the sequence, one line each, for the log and the checks.
    public static System.Collections.Generic.List<string> sequenceTrace = new System.Collections.Generic.List<string>();

    static void Trace(string line)
    {
        sequenceTrace.Add(line);
        RuntimeUtil.Log("MapScreen: sequence " + line);
    }

    public void AbortSequence()
    {
        sequenceActive = false;
        sequenceState = 0;
        foreach (object o in WorldController.ObjectList.ToArray())
        {
            var p = o as PlayerCharacter;
            if (p != null && p.Kind == MapObject.KindPlayer)
                p.Speed = 4;
        }
        Trace("aborted");
    }

    // The exchange sort of the scene: equal keys never swap.
    static void ExchangeSort(object[] items, System.Func<object, int> key)
    {
        for (int i = 0; i < items.Length - 1; i++)
            for (int j = i + 1; j < items.Length; j++)
                if (key(items[j]) < key(items[i]))
                {
                    object t = items[i];
                    items[i] = items[j];
                    items[j] = t;
                }
    }

    static void Dress(PlayerCharacter p, short[] ids, int[] kinds)
    {
        for (int i = 0; i < ids.Length; i++)
            p.PutOnItem(ids[i], kinds[i]);
        p.SortInnerList();
    }

    public void StartSequence(int idA, int idB)
    {
        if (GameCanvas.currentScreen != null && GameCanvas.currentScreen == ListScreen.Existing())
            ListScreen.Existing().Close();
        try
        {
            SoundBank.PlayMusic(SequenceSound);
        }
        catch (System.Collections.Generic.KeyNotFoundException)
        {
            RuntimeUtil.Log("MapScreen: the sequence's sound is not in the sound table.");
        }
        sequenceTrace.Clear();
        Trace("start " + idA + " " + idB);
        GameCanvas.busyState = 1;
        participantA = idA;
        participantB = idB;
        sequenceActive = true;
        sequenceState = 0;
        int T = WorldController.TileSize;
        ListWrapper list = WorldController.ObjectList;
        if (seatPoints != null)
        {
            object[] seats = seatPoints.ToArray();
            ExchangeSort(seats, o => ((MapPoint)o).tag);
            seatPoints.RemoveAllElements();
            foreach (object o in seats)
                seatPoints.AddElement(o);
        }
        // The players among themselves by id; other entries keep their places.
        var slots = new System.Collections.Generic.List<int>();
        var players = new System.Collections.Generic.List<object>();
        for (int i = 0; i < list.Size(); i++)
        {
            var p = list.ElementAt(i) as PlayerCharacter;
            if (p != null && p.Kind == MapObject.KindPlayer)
            {
                slots.Add(i);
                players.Add(p);
            }
        }
        object[] sorted = players.ToArray();
        ExchangeSort(sorted, o => ((PlayerCharacter)o).Id);
        for (int k = 0; k < slots.Count; k++)
            list.SetElementAt(sorted[k], slots[k]);
        PlayerCharacter a = null, b = null;
        foreach (object o in sorted)
        {
            var p = (PlayerCharacter)o;
            p.Path.RemoveAllElements();
            if (p.Id == idB)
            {
                b = p;
                p.X = p.TargetX = 0;
                p.Y = p.TargetY = 8 * T + T / 2 - T / 2;
                p.Speed = 2;
                Dress(p, new short[] { 2475, 2476, 300, 302 }, new[] { 20, 10, 60, 70 });
                sequenceState = 1;
            }
            else if (p.Id == idA)
            {
                a = p;
                p.X = p.TargetX = 0;
                p.Y = p.TargetY = 8 * T + T / 2 + T / 2;
                p.Speed = 2;
                Dress(p, new short[] { 2477, 2478 }, new[] { 20, 10 });
                sequenceState = 1;
            }
        }
        if (a != null)
            list.RemoveElement(a);
        if (b != null)
            list.RemoveElement(b);
        for (int l = 0; l < list.Size(); l++)
        {
            var p = list.ElementAt(l) as PlayerCharacter;
            if (p == null || p.Kind != MapObject.KindPlayer || p.Id == HostId)
                continue;
            int seat = l / 2;
            // Too few seat points: the spectator stays where it stands.
            if (seatPoints == null || seat >= seatPoints.Size())
                continue;
            var point = (MapPoint)seatPoints.ElementAt(seat);
            p.SetPosition(point.x + T / 2, point.y + T / 2 + (l % 2) * (T - 5));
            Trace("seat " + p.Id + " " + p.X + " " + p.Y);
        }
        if (a != null)
            list.AddElement(a);
        if (b != null)
            list.AddElement(b);
        WorldController.SortObjects(list);
        GameCanvas.EndWaiting();
        Trace("state " + sequenceState);
    }

    static string Names(string line, PlayerCharacter a, PlayerCharacter b)
    {
        return string.Format(System.Globalization.CultureInfo.InvariantCulture, line, a.Name, b.Name);
    }

    static bool Quiet(PlayerCharacter host)
    {
        return host == null || (host.CurrentBubble == null && host.BubbleQueue.Size() == 0);
    }

    public void StepSequence()
    {
        if (!sequenceActive)
            return;
        PlayerCharacter host = WorldController.FindPlayerById(HostId);
        PlayerCharacter a = FindPlayer(participantA), b = FindPlayer(participantB);
        PlayerCharacter me = GameSetup.player;
        switch (sequenceState)
        {
        case 1:
            if (GameCanvas.busyState != -1)
                return;
            sequenceState = 2;
            Trace("state 2");
            if (a == null || b == null || host == null)
            {
                AbortSequence();
                return;
            }
            MapCamera.Target = host;
            host.Say(150, Names(OpeningLine, a, b), 0);
            break;
        case 2:
            if (GameCanvas.frameCounter % 4 != 2 || (host != null && host.CurrentBubble != null))
                return;
            sequenceState = 3;
            Trace("state 3");
            if (a == null || b == null)
            {
                AbortSequence();
                return;
            }
            b.TargetX = 25 * WorldController.TileSize;
            b.InteractionKind = -5;
            a.TargetX = 24 * WorldController.TileSize;
            a.InteractionKind = -5;
            MapCamera.Target = a;
            break;
        case 3:
            if (a == null || b == null || a.InteractionKind != 0 || b.InteractionKind != 0)
                return;
            sequenceState = 4;
            Trace("state 4");
            if (host == null)
                return;
            MapCamera.Target = host;
            for (int i = 0; i < HostLines.Length; i++)
                host.Say(HostLineDurations[i], Names(HostLines[i], a, b), 0);
            break;
        case 4:
            if (a != null)
                a.Speed = 4;
            if (b != null)
                b.Speed = 4;
            if (!Quiet(host))
                return;
            if (me.Id == participantA)
                FeatureServiceD.Request59(participantB, 101);
            sequenceCounter = 0;
            sequenceState = 5;
            Trace("state 5");
            break;
        case 5:
            StepClosing(me, a, b);
            break;
        }
    }

    void StepClosing(PlayerCharacter me, PlayerCharacter a, PlayerCharacter b)
    {
        if (sequenceCounter < 0)
            return;
        if (sequenceCounter < 21)
        {
            sequenceCounter++;
            if (sequenceCounter <= 20)
                return;
            GameCanvas.canvasEffects.Add(new MapEffect(2, 1, 0));
            MapCamera.Target = me;
            me.Speed = 4;
            Trace("effect");
        }
        if (me.Id != participantA)
        {
            sequenceActive = false;
            sequenceCounter = -1;
            Trace("watched");
            return;
        }
        if (me.InteractionKind != 0)
            return;
        sequenceActive = false;
        if (a != null)
            a.Speed = 4;
        if (b != null)
            b.Speed = 4;
        sequenceState = 6;
        sequenceCounter = -1;
        FeatureServiceD.Request59(participantB, 102);
        Trace("state 6");
    }
}

public partial class PlayerCharacter
{
    // The catalogue id an item encounter hands over.
    public int EncounterItem;
}

public partial class GameCanvas
{
    // Set when the encounter partner speaks (null: nothing to mark).
    public static string chatMarker;
}
