// The breadth-first tile search of the local player's walk, over a grid of
// blocked flags indexed [column][row]. Tiles are packed as row * 256 +
// column. The start tile is not marked, so it can come back into the queue
// as a neighbour's neighbour; a path still ends with the start tile.
public static class PathSearch
{
    // Up, left, right, down.
    static readonly int[] StepX = { 0, -1, 1, 0 };
    static readonly int[] StepY = { -1, 0, 0, 1 };

    // The blocked flags of a map, [column][row], all free.
    public static sbyte[][] NewGrid(int width, int height)
    {
        var grid = new sbyte[width][];
        for (int c = 0; c < width; c++)
            grid[c] = new sbyte[height];
        return grid;
    }

    public static short Pack(int column, int row) { return (short)(row * 256 + column); }
    public static int ColumnOf(int packed) { return packed & 0xFF; }
    public static int RowOf(int packed) { return (packed >> 8) & 0xFF; }

    // Fills the queue with the tiles reached, parents[k] with the packed tile
    // that reached queue[k] and parentIndex[k] with its queue index. True only
    // when the goal was reached: a queue that fills first is no path.
    public static bool Search(sbyte[][] blocked, int width, int height, int start, int goal, short[] queue,
                              short[] parents, int[] parentIndex, out int count)
    {
        int capacity = width * height;
        count = 0;
        if (capacity <= 0 || queue.Length < capacity)
            return false;
        queue[0] = (short)start;
        parents[0] = 0;
        parentIndex[0] = 0;
        count = 1;
        bool found = false;
        for (int j = 0; !found && j < count; j++)
        {
            int current = queue[j];
            int column = ColumnOf(current), row = RowOf(current);
            // A re-entered start tile leads back to the first entry.
            int from = current == start ? 0 : j;
            for (int d = 0; d < 4 && !found; d++)
            {
                int nc = column + StepX[d], nr = row + StepY[d];
                if (nc >= 0 && nc < width && nr >= 0 && nr < height && blocked[nc][nr] == 0)
                {
                    short next = Pack(nc, nr);
                    parents[count] = (short)current;
                    parentIndex[count] = from;
                    queue[count] = next;
                    blocked[nc][nr] = 1;
                    count++;
                    found = next == goal;
                }
                if (count >= capacity)
                    return found;
            }
        }
        return found;
    }

    // The path goal first, ending with the start tile, by looking up each
    // parent's first place in the queue: quadratic in the queue length.
    // Returns the number of path entries.
    public static int ReconstructByScan(short[] queue, short[] parents, int count, short[] path)
    {
        int n = 0;
        path[n++] = queue[count - 1];
        int d = count - 1;
        while (d != 0)
        {
            int k = 0;
            while (queue[k] != parents[d])
                k++;
            path[n++] = queue[k];
            d = k;
        }
        return n;
    }

    // The same path from the parent indexes kept by the search: linear.
    public static int ReconstructByIndex(short[] queue, int[] parentIndex, int count, short[] path)
    {
        int n = 0;
        path[n++] = queue[count - 1];
        int d = count - 1;
        while (d != 0)
        {
            d = parentIndex[d];
            path[n++] = queue[d];
        }
        return n;
    }
}
