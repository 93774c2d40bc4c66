// The world's path search on an open square map of the given side, start in
// one corner and goal in the other (the longest search), with the path read
// back by the linear parent-index walk or the quadratic queue scan. Each
// loop returns the path lengths summed so that nothing is optimised away.
public static class PathBench
{
    static int side;
    static sbyte[][] blocked;
    static short[] queue, parents, path;
    static int[] parentIndex;
    static int count;

    public static int Prepare(int mapSide)
    {
        side = mapSide;
        int n = side * side;
        blocked = PathSearch.NewGrid(side, side);
        queue = new short[n];
        parents = new short[n];
        path = new short[n];
        parentIndex = new int[n];
        PathSearch.Search(blocked, side, side, 0, PathSearch.Pack(side - 1, side - 1), queue, parents, parentIndex,
                          out count);
        return count;
    }

    public static int ByIndexLoop(int rounds)
    {
        int sink = 0;
        for (int i = 0; i < rounds; i++)
            sink += PathSearch.ReconstructByIndex(queue, parentIndex, count, path);
        return sink;
    }

    public static int ByScanLoop(int rounds)
    {
        int sink = 0;
        for (int i = 0; i < rounds; i++)
            sink += PathSearch.ReconstructByScan(queue, parents, count, path);
        return sink;
    }
}
