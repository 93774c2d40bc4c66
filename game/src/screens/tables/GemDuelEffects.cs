// The gem duel's short-lived effects, the attack walk and strike, the bar
// animation and the gem counters, stepped once a tick after the board.
//
// An effect is a StepMover in the screen's Effects: paramD (life) 1 or more
// is a burst; else flag (falling) a particle; else a homing spark. Particles
// use paramA/paramB as velocities and paramC as their frame; sparks use
// paramA as the launch angle, paramB as the heading, paramC as the frame,
// smallA as the turn direction, smallB as the speed, shortA as the turn rate,
// targetX/targetY as the target and startDistance as the gem's kind.
public static class GemDuelEffects
{
    static int S { get { return ViewRoot.Scale; } }

    public static void SpawnBurst(GemDuelScreen screen, int x, int y, int kind)
    {
        if (kind == -1)
            return;
        screen.Effects.AddElement(new StepMover(x, y) { paramD = 1 });
        for (int i = 0; i < 3; i++)
        {
            var particle = new StepMover(x, y) { flag = true, paramC = GameMath.Random(3) };
            int d = GameMath.RandomPick(-1, 1);
            particle.paramA = d * (GameMath.Random(100) / 10);
            particle.paramB = -(GameMath.Random(100) / 10);
            particle.smallA = 1;
            screen.Effects.AddElement(particle);
        }
    }

    // The effects of one removed gem at a board point.
    public static void SpawnGemSparks(GemDuelScreen screen, int bx, int by, int kind)
    {
        if (kind == -1)
            return;
        PlayerCharacter p = ExtendedViewBase.FindPlayer(screen.TurnPlayerId);
        if (p == null)
            return;
        int x = bx + screen.BoardX, y = by + screen.BoardY;
        bool mine = p.id == GameSetup.player.id;
        int w = screen.PanelWidth, s = S;
        int tx, ty;
        switch (kind)
        {
        case 0:
        case 4:
            SpawnBurst(screen, x, y, kind);
            return;
        case 5:
            return;
        case 1:
            tx = p.X;
            ty = p.Y - p.Height / 2;
            if (GemDuelScreen.Shield(p) > 0)
            {
                tx = mine ? screen.OwnPanelX - 20 - 7 : screen.OtherPanelX + 7 + 20;
                ty = p.Y - 22;
            }
            break;
        case 2:
        {
            int filled = Fill(GemDuelScreen.Life(p), GemDuelScreen.LifeMax(p), w);
            tx = mine ? screen.OwnPanelX - 20 - w + filled : screen.OtherPanelX + (w - filled) + 20 - filled;
            ty = p.Y - 2 - 10 * s;
            break;
        }
        case 3:
        {
            int energy = Fill(GemDuelScreen.Energy(p), GemDuelScreen.EnergyMax(p), w);
            int life = Fill(GemDuelScreen.Life(p), GemDuelScreen.LifeMax(p), w);
            tx = mine ? screen.OwnPanelX - 20 - w + energy : screen.OtherPanelX + (w - energy) + 20 - life;
            ty = p.Y - 5 * s;
            break;
        }
        default:
            tx = ty = 0;
            break;
        }
        screen.Effects.AddElement(new StepMover(x, y) { paramD = 1 });
        int count = kind == 1 ? 1 : 3;
        for (int i = 0; i < count; i++)
        {
            var spark = new StepMover(x, y) { startDistance = (short)kind };
            spark.paramA = GameMath.AngleOf(tx - x, -(ty - y));
            spark.smallA = (sbyte)GameMath.RandomPick(-1, 1);
            spark.paramB = GameMath.NormalizeAngle(spark.paramA + spark.smallA * 90);
            spark.targetX = (short)tx;
            spark.targetY = (short)ty;
            spark.x += (10 * GameMath.AngleTableB(spark.paramB)) >> 10;
            spark.y += (-(10 * GameMath.AngleTableA(spark.paramB))) >> 10;
            spark.paramC = 0;
            spark.smallB = (sbyte)(GameMath.Random(4) + 4);
            spark.shortA = (short)(GameMath.Random(5) + 10);
            screen.Effects.AddElement(spark);
        }
    }

    // A bar's filled width; a maximum of 0 or less fills nothing.
    public static int Fill(int value, int maximum, int width)
    {
        return maximum > 0 ? value * width / maximum : 0;
    }

    public static void Step(GemDuelScreen screen)
    {
        StepEffects(screen);
        StepAttack(screen);
        for (int i = 0; i < ExtendedViewBase.Players.Size(); i++)
        {
            var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(i);
            if (p != null && p.id != -1)
                StepBars(p);
        }
        for (int i = 0; i < screen.Counters.Size(); i++)
        {
            var counter = (StepMover)screen.Counters.ElementAt(i);
            counter.paramD -= 1;
            if (counter.paramD <= 0)
                screen.Counters.RemoveElementAt(i--);
        }
    }

    // An entry removed during the walk lets the next one wait a tick.
    static void StepEffects(GemDuelScreen screen)
    {
        int bottom = GameCanvas.viewHeight;
        for (int i = 0; i < screen.Effects.Size(); i++)
        {
            var e = (StepMover)screen.Effects.ElementAt(i);
            if (e.paramD >= 1)
            {
                e.paramD += 1;
                if (e.paramD == 3)
                    screen.Effects.RemoveElementAt(i);
            }
            else if (e.flag)
            {
                e.x += e.paramA;
                if (System.Math.Abs(e.paramA) > 1)
                    e.paramA -= e.paramA / System.Math.Abs(e.paramA);
                e.y += e.paramB;
                e.paramB += 1;
                if (e.smallA == 1 && e.paramC < 19)
                    e.paramC += 1;
                if (e.y + screen.BoardY > bottom)
                    screen.Effects.RemoveElementAt(i);
            }
            else if (StepSpark(e))
            {
                screen.Effects.RemoveElementAt(i);
            }
        }
    }

    // True when the spark reached its target.
    public static bool StepSpark(StepMover e)
    {
        int a = GameMath.AngleOf(e.targetX - e.x, -(e.targetY - e.y));
        if (System.Math.Abs(a - e.paramB) > 10)
        {
            e.paramB = GameMath.NormalizeAngle(e.paramB - e.shortA * e.smallA);
        }
        else
        {
            e.paramB = a;
            e.smallB += 2;
        }
        if (e.paramC >= 4)
            e.paramC = 0;
        e.paramC += 1;
        int dx = (e.smallB * GameMath.AngleTableB(e.paramB)) >> 10;
        int dy = (-(e.smallB * GameMath.AngleTableA(e.paramB))) >> 10;
        if (GameMath.Distance(e.x, e.y, e.targetX, e.targetY) < e.smallB)
            return true;
        e.x += dx;
        e.y += dy;
        return false;
    }

    static void StepAttack(GemDuelScreen screen)
    {
        int myId = GameSetup.player.id;
        for (int i = 0; i < ExtendedViewBase.Players.Size(); i++)
        {
            var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(i);
            if (p == null || p.id == -1 || p.attackMarker != -1 || System.Math.Abs(p.TargetX - p.X) >= 10)
                continue;
            if (screen.AttackPhase == -2)
            {
                screen.AttackPhase = -1;
                p.attackMarker = 0;
                if (p.id == screen.WinnerId)
                {
                    p.SetStep(10);
                }
                else
                {
                    p.SetActionState(Actor.StateIdle);
                    if (screen.WinnerId != -1)
                        p.SetStep(9);
                }
                screen.HeavyHit = false;
                if (p.id == myId)
                    p.Facing = Actor.FacingRight;
                continue;
            }
            if (p.boardByteB != 0 && GameCanvas.frameCounter % 6 == 3)
                SpawnBurst(screen, p.X, p.Y - p.Height, 0);
            if (screen.AttackPhase == -1)
            {
                for (int k = 0; k < ExtendedViewBase.Players.Size(); k++)
                {
                    var q = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(k);
                    if (q == null || q.id == p.id || q.id == -1)
                        continue;
                    q.SetStep(20);
                    q.SetActionState(Actor.StateSeatedC);
                    q.boardFlag = 1;
                }
                p.boardFlag = 1;
                screen.AttackPhase = (sbyte)(screen.HeavyHit ? 30 : 20);
            }
            else if (screen.AttackPhase >= 0)
            {
                screen.AttackPhase -= 1;
                if (screen.AttackPhase == -1)
                {
                    screen.AttackPhase = -2;
                    p.TargetX = p.id == myId ? screen.OwnPanelX - screen.PanelWidth / 2
                                             : screen.OtherPanelX + screen.PanelWidth / 2;
                }
            }
        }
    }

    // Both bars run toward their targets by the life maximum's step.
    public static void StepBars(PlayerCharacter p)
    {
        int step = GemDuelScreen.LifeMax(p) / 100 + 1;
        Run(p, 3, 1, step);
        Run(p, 4, 2, step);
    }

    static void Run(PlayerCharacter p, int change, int value, int step)
    {
        int left = p.BoardValue(change);
        if (left == 0)
            return;
        int n = System.Math.Min(step, System.Math.Abs(left)) * (left > 0 ? 1 : -1);
        p.SetBoardValue(change, left - n);
        p.SetBoardValue(value, p.BoardValue(value) + n);
    }
}
