// The meld table's rules on card ids and the own hand's grouping: the run
// and set tests, the orderings, the automatic grouping that shows which
// cards already form melds, the binding of taken cards to their groups and
// the small searches. Nothing here talks to the server. A hand is ten
// slots: each an id (-1 empty), a group number (0 none; automatic groups
// count from NextGroupNumber + 1, the first being 4; taken groups are 1, 2,
// 3) and a selected flag.
public class MeldHand
{
    public const int Slots = 10, TakenRows = 3, FirstGroupBase = 3;

    public readonly int[] Ids = new int[Slots];
    public readonly int[] Groups = new int[Slots];
    public readonly bool[] Selected = new bool[Slots];
    // The group number of each taken card, in the order of the takes (0 none).
    public readonly int[] TakenGroups = new int[TakenRows];
    public readonly int[] TakenIds = { -1, -1, -1 };
    public int NextGroupNumber = FirstGroupBase;
    public int TakenGroupCount;
    // Set when three groups are complete and the hand may be laid down.
    public bool LayDownOffered;

    public MeldHand()
    {
        for (int i = 0; i < Slots; i++)
            Ids[i] = -1;
    }

    public static int Rank(int id) { return id / 4; }
    public static int Suit(int id) { return id % 4; }

    // Ascending, the unused (-1) entries last.
    public static int[] SortIds(int[] ids)
    {
        for (int i = 0; i < ids.Length - 1; i++)
            for (int j = i + 1; j < ids.Length; j++)
                if (ids[j] != -1 && (ids[j] < ids[i] || ids[i] == -1))
                {
                    int t = ids[i];
                    ids[i] = ids[j];
                    ids[j] = t;
                }
        return ids;
    }

    // Three or more cards of one suit whose ranks rise by one; ranks do not
    // wrap from the highest to the lowest.
    public static bool IsRun(int[] ids)
    {
        return Chain(ids, (a, b) => a != b && Rank(b) - Rank(a) == 1 && Suit(a) == Suit(b));
    }

    // Three or more different cards of one rank.
    public static bool IsSet(int[] ids)
    {
        return Chain(ids, (a, b) => a != b && Rank(a) == Rank(b));
    }

    public static bool IsMeld(int[] ids) { return IsRun(ids) || IsSet(ids); }

    static bool Chain(int[] ids, System.Func<int, int, bool> link)
    {
        SortIds(ids);
        int pairs = 0;
        for (int i = 0; i < ids.Length - 1 && ids[i + 1] != -1; i++)
        {
            if (ids[i] == -1 || !link(ids[i], ids[i + 1]))
                return false;
            pairs++;
        }
        return pairs >= 2;
    }

    // Whether a group number is that of a taken card (0 never is).
    public bool IsTakenGroup(int group)
    {
        for (int i = 0; i < TakenRows; i++)
        {
            if (TakenGroups[i] == 0)
                return false;
            if (TakenGroups[i] == group)
                return true;
        }
        return false;
    }

    // The free part of the hand loses its groups; the taken groups at the
    // end stay.
    public void ClearGroups()
    {
        int previous = 0;
        for (int i = 0; i < Slots; i++)
        {
            if (IsTakenGroup(Groups[i]))
                return;
            if (Groups[i] != 0 && Groups[i] != previous)
            {
                previous = Groups[i];
                NextGroupNumber--;
            }
            Groups[i] = 0;
        }
    }

    public void FindRunsFromLeft()
    {
        int i = 0;
        while (i < Slots - 2)
        {
            if (IsTakenGroup(Groups[i]))
                return;
            var triple = new[] { Ids[i], Ids[i + 1], Ids[i + 2], -1, -1, -1 };
            if (Groups[i] != 0 || Groups[i + 1] != 0 || Groups[i + 2] != 0)
                return;
            if (Ids[i] != -1 && Ids[i + 1] != -1 && Ids[i + 2] != -1 && IsMeld(triple))
            {
                NextGroupNumber++;
                Groups[i] = Groups[i + 1] = Groups[i + 2] = NextGroupNumber;
                i += 3;
            }
            else
            {
                i++;
            }
        }
    }

    // The weight of joining a free card to a neighbour's group: the sum of
    // rank + 1 over the group, 0 when the card would not fit.
    int JoinWeight(int slot, int neighbour)
    {
        if (neighbour < 0 || neighbour >= Slots || Groups[neighbour] == 0 || Ids[neighbour] == -1)
            return 0;
        var ids = new int[Slots];
        for (int i = 0; i < Slots; i++)
            ids[i] = -1;
        int n = 0, weight = 0;
        for (int i = 0; i < Slots; i++)
        {
            if (Groups[i] != Groups[neighbour] || Ids[i] == -1)
                continue;
            ids[n++] = Ids[i];
            weight += Rank(Ids[i]) + 1;
        }
        SortIds(ids);
        ids[Slots - 1] = Ids[slot];
        return IsMeld(ids) ? weight : 0;
    }

    public void ExtendGroupAt(int slot)
    {
        int left = slot > 0 ? JoinWeight(slot, slot - 1) : 0;
        bool between = slot > 0 && slot < Slots - 1 && Groups[slot - 1] == Groups[slot + 1];
        int right = slot < Slots - 1 && !between ? JoinWeight(slot, slot + 1) : 0;
        if (left < right)
            Groups[slot] = Groups[slot + 1];
        else if (left > 0)
            Groups[slot] = Groups[slot - 1];
    }

    public void RegroupHand()
    {
        NextGroupNumber = FirstGroupBase;
        FindRunsFromLeft();
        for (int i = 0; i < Slots; i++)
            if (Ids[i] != -1 && Groups[i] == 0 && !IsTakenGroup(Groups[i]))
                ExtendGroupAt(i);
        UpdateLayDownCommand();
    }

    public void UpdateLayDownCommand()
    {
        if (TakenGroupCount + (NextGroupNumber - FirstGroupBase) == 3)
            LayDownOffered = true;
    }

    int TakenOf(int group)
    {
        for (int i = 0; i < TakenRows; i++)
            if (TakenGroups[i] != 0 && TakenGroups[i] == group)
                return i;
        return -1;
    }

    // The unselected ids of a group but one slot, in a ten-entry array.
    int[] OthersOf(int group, int slot)
    {
        var ids = new int[Slots];
        int n = 0;
        for (int i = 0; i < Slots; i++)
            ids[i] = -1;
        for (int i = 0; i < Slots; i++)
            if (i != slot && Groups[i] == group && Ids[i] != -1 && !Selected[i])
                ids[n++] = Ids[i];
        return ids;
    }

    void ClearGroupOfIds(int[] ids)
    {
        for (int i = 0; i < Slots; i++)
            if (Ids[i] != -1 && System.Array.IndexOf(ids, Ids[i]) >= 0)
                Groups[i] = 0;
    }

    // Whether the card in a slot may leave its group (be discarded or
    // taken) without breaking a taken card's meld; the group is trimmed or
    // dissolved as needed.
    public bool KeepsTakenMelds(int slot)
    {
        int group = Groups[slot];
        int taken = group != 0 ? TakenOf(group) : -1;
        if (taken < 0)
        {
            if (group == 0 || IsMeld(OthersOf(group, slot)))
                return true;
            for (int i = 0; i < Slots; i++)
                if (Groups[i] == group)
                    Groups[i] = 0;
            return true;
        }
        int[] rest = SortIds(OthersOf(group, slot));
        int b = System.Array.IndexOf(rest, TakenIds[taken]);
        int end = 0;
        while (end + 1 < Slots && rest[end + 1] != -1 &&
               (Rank(rest[end]) == Rank(rest[end + 1]) ||
                (Rank(rest[end + 1]) - Rank(rest[end]) == 1 && Suit(rest[end]) == Suit(rest[end + 1]))))
            end++;
        if (end > 1 && end < b)
            return false;
        if (end < 2)
        {
            var moved = new int[TakenRows];
            for (int i = 0; i < TakenRows; i++)
                moved[i] = -1;
            for (int i = 0; i <= end && i < TakenRows; i++)
            {
                moved[i] = rest[i];
                rest[i] = -1;
            }
            SortIds(rest);
            if (!IsMeld(rest))
                return false;
            ClearGroupOfIds(moved);
            return true;
        }
        var after = new int[Slots];
        for (int i = 0; i < Slots; i++)
            after[i] = i > end ? rest[i] : -1;
        ClearGroupOfIds(after);
        return true;
    }

    // The slot a drawn card goes to: the first empty one, or the first slot
    // of a taken group, whose cards then move one slot right.
    public int InsertDrawnCard()
    {
        for (int i = 0; i < Slots; i++)
        {
            if (Ids[i] == -1)
                return i;
            if (!IsTakenGroup(Groups[i]))
                continue;
            for (int k = Slots - 1; k > i; k--)
            {
                Ids[k] = Ids[k - 1];
                Groups[k] = Groups[k - 1];
                Selected[k] = Selected[k - 1];
            }
            return i;
        }
        return -1;
    }

    public static int FirstUnusedId(int[] ids) { return System.Array.IndexOf(ids, -1); }

    public int FirstFreeHandSlot() { return System.Array.IndexOf(Ids, -1); }

    public static int FirstNullSlot(object[] cards) { return System.Array.IndexOf(cards, null); }
}
