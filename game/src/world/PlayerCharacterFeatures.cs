// What the feature handlers keep on a player: the hub's level, rank and
// value, and the board game's amount, flag, seven values and two bytes.
public partial class PlayerCharacter
{
    public short hubLevel;
    public sbyte hubRank;
    // Set by the hub for a player of kind 1.
    public int hubValue;

    public int boardAmount;
    public sbyte boardFlag;
    // Board values 1 to 7 at indexes 0 to 6.
    public readonly short[] boardValues = new short[7];
    public sbyte boardByteA, boardByteB;

    // The pose the player shows (a gesture), the pose drawn and frames since it changed.
    public short Pose, ShownPose, PoseTimer;
    // Set while the action menu is open about this player.
    public bool menuHighlight;

    public short BoardValue(int number) { return boardValues[number - 1]; }
    public void SetBoardValue(int number, int value) { boardValues[number - 1] = (short)value; }
}

