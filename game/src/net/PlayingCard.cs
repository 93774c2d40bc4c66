// The cards of the four-seat card games: one 52-card deck ranked from 3
// (rank index 0) to 2 (rank index 12), a card's glide toward its target and
// its hit test, and the rules that classify a set of cards and decide
// whether a played set beats the one on the table.
public class PlayingCard
{
    // A card's values as the card-table screen keeps them: face down, and
    // face up (the rank indexes in order).
    public static readonly int[] FaceDownValues = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    public static readonly int[] FaceUpValues = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    public const sbyte Hidden = -1;

    public int[] values;
    public sbyte state;
    public sbyte code;
    public int x, y;
    public int startDistance;
    public bool flagA, flagB, flagC;
    public int yRemainder, yStep, xRemainder, xStep;
    public int suit, rank, red;
    public int targetY, targetX;

    public PlayingCard(sbyte code)
    {
        Init(code);
    }

    public PlayingCard(sbyte code, bool faceDownValues)
    {
        Init(code);
        if (faceDownValues)
            values = (int[])FaceDownValues.Clone();
    }

    // Integer division and remainder keep the sign of the code: -1 is rank
    // 0, suit -1.
    public void Init(sbyte code)
    {
        this.code = code;
        state = 0;
        rank = code / 4;
        suit = code % 4;
        red = suit == 2 || suit == 3 ? 1 : 0;
        values = (int[])FaceUpValues.Clone();
    }

    public void CopyFrom(PlayingCard other)
    {
        state = other.state;
        code = other.code;
        flagA = other.flagA;
        flagB = other.flagB;
        flagC = other.flagC;
        for (int i = 0; i < other.values.Length && i < values.Length; i++)
            values[i] = other.values[i];
        suit = other.suit;
        rank = other.rank;
        red = other.red;
    }

    public void SetTarget(int tx, int ty)
    {
        targetX = tx;
        targetY = ty;
        startDistance = GameMath.Distance(x, y, tx, ty);
    }

    // One glide step, a quarter of the remaining way with the fraction kept
    // in sixteenths: -1 at the target, 0 on snapping to it, then 3 in the
    // first quarter of the way, 1 in the middle and 2 in the last fifth.
    public int Step()
    {
        if (x == targetX && y == targetY)
            return -1;
        if (System.Math.Abs((targetX - x) / 2) <= 1 && System.Math.Abs((targetY - y) / 2) <= 1)
        {
            x = targetX;
            y = targetY;
            return 0;
        }
        if (y != targetY)
        {
            yStep = (targetY - y) * 4;
            yRemainder += yStep;
            y += yRemainder >> 4;
            yRemainder &= 15;
        }
        if (x != targetX)
        {
            xStep = (targetX - x) * 4;
            xRemainder += xStep;
            x += xRemainder >> 4;
            xRemainder &= 15;
        }
        int d = GameMath.Distance(x, y, targetX, targetY);
        if (d >= startDistance - startDistance / 4)
            return 3;
        return d > startDistance / 5 ? 1 : 2;
    }

    // The pointer inside the card's rectangle, centred on the card, edges
    // included.
    public bool HitTest()
    {
        int px = GameCanvas.pointerX, py = GameCanvas.pointerY;
        int w = ExtendedViewBase.CardWidth / 2, h = ExtendedViewBase.CardHeight / 2;
        return px >= x - w && px <= x + w && py >= y - h && py <= y + h;
    }
}

public static class HandRules
{
    public const sbyte Invalid = -1, Single = 0, Straight = 1, Pair = 2, Triple = 3, ThreePairs = 4, FourPairs = 5,
                       FourOfAKind = 6;
    public const int TopRank = 12;

    static int Rank(sbyte code) { return code / 4; }

    // Ascending, in place: every later smaller element is exchanged with the
    // element at each position in turn.
    public static void SortCodes(sbyte[] codes)
    {
        for (int i = 0; i < codes.Length - 1; i++)
            for (int j = i + 1; j < codes.Length; j++)
                if (codes[j] < codes[i])
                {
                    sbyte t = codes[i];
                    codes[i] = codes[j];
                    codes[j] = t;
                }
    }

    static bool OneRank(sbyte[] codes)
    {
        for (int i = 1; i < codes.Length; i++)
            if (Rank(codes[i]) != Rank(codes[0]))
                return false;
        return true;
    }

    // Pairs, each one rank above the one before.
    static bool PairRun(sbyte[] codes)
    {
        for (int i = 1; i < codes.Length; i++)
        {
            int expected = Rank(codes[i - 1]) + (i % 2 == 1 ? 0 : 1);
            if (Rank(codes[i]) != expected)
                return false;
        }
        return true;
    }

    static bool IsStraight(sbyte[] codes)
    {
        if (codes.Length < 3 || Rank(codes[codes.Length - 1]) == TopRank)
            return false;
        for (int i = 1; i < codes.Length; i++)
            if (Rank(codes[i]) != Rank(codes[i - 1]) + 1)
                return false;
        return true;
    }

    // The combination kind of codes sorted ascending; -1 when none.
    public static sbyte Classify(sbyte[] codes)
    {
        int n = codes.Length;
        if (n == 1)
            return Single;
        if (n == 2 && OneRank(codes))
            return Pair;
        if (n == 3 && OneRank(codes))
            return Triple;
        if (n == 6 && PairRun(codes))
            return ThreePairs;
        if (n == 8 && PairRun(codes))
            return FourPairs;
        if (n == 4 && OneRank(codes))
            return FourOfAKind;
        if (IsStraight(codes))
            return Straight;
        return Invalid;
    }

    static bool HigherAt(sbyte[] played, sbyte[] table, int index)
    {
        return played.Length > index && table.Length > index && played[index] > table[index];
    }

    // Whether the played combination beats the one on the table (-1: the
    // table is empty).
    public static bool CanBeat(sbyte[] played, sbyte playedKind, sbyte[] table, sbyte tableKind)
    {
        bool topOnTable = table.Length > 0 && Rank(table[0]) == TopRank;
        switch (tableKind)
        {
        case Invalid: return playedKind != Invalid;
        case Single:
            return (playedKind == Single && HigherAt(played, table, 0)) ||
                   (topOnTable && (playedKind == ThreePairs || playedKind == FourPairs || playedKind == FourOfAKind));
        case Straight:
            return playedKind == Straight && played.Length == table.Length && HigherAt(played, table, table.Length - 1);
        case Pair:
            return (playedKind == Pair && HigherAt(played, table, 1)) ||
                   (topOnTable && (playedKind == FourPairs || playedKind == FourOfAKind));
        case Triple: return playedKind == Triple && HigherAt(played, table, 2);
        case ThreePairs:
            return (playedKind == ThreePairs && HigherAt(played, table, 5)) || playedKind == FourPairs ||
                   playedKind == FourOfAKind;
        case FourPairs: return playedKind == FourPairs && HigherAt(played, table, 7);
        case FourOfAKind: return (playedKind == FourOfAKind && HigherAt(played, table, 3)) || playedKind == FourPairs;
        default: return false;
        }
    }
}
