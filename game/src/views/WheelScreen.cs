// The spin-the-wheel screen over another view: a half wheel of twelve
// 30-degree sectors at the right edge. Holding the middle key charges the
// needle, the spin request carries its charge (-64), the server answers
// with up to three rewards, the wheel slows to a sector boundary and the
// rewards are revealed half a second apart; closing credits them.
using System.Collections;

public class WheelScreen : ViewBase
{
    public const sbyte SpinId = 0, WaitId = 1, CloseId = 2;
    public const int MaxRewards = 3;
    public const int NeedleLow = 90, NeedleHigh = 270, NeedleStep = 3;
    // A full turn in twentieths of a degree.
    public const int FullTurn = 7200;
    public const string ImageSector = "wheelsector", ImageFrame = "wheelframe", ImageHighlight = "wheelhighlight",
                        ImageHub = "wheelhub", ImageNeedle = "wheelneedle", ImageSparks = "wheelsparks";
    public const string SpinCaption = "Spin", WaitCaption = "...", PlusSign = "+", ExperienceUnit = " XP",
                        CoinWord = " coins", SecondCurrencyWord = " gems";

    static WheelScreen instance;
    public static GameImage SectorImage, FrameImage, HighlightImage, HubImage, NeedleImage;
    public static SpriteSheet ParticleSheet;

    public MapPoint centre;
    public ViewBase previousView;
    public Command spinCommand, waitCommand, closeCommand;
    // At most three: the server's extra rewards are dropped when the answer arrives.
    public ListWrapper rewards = new ListWrapper();
    public bool[] revealed = new bool[MaxRewards];
    public ListWrapper particles = new ListWrapper();
    public int radius;
    public int wheelAngle;
    public int sectorAngle = 30;
    public int spinSpeed;
    public int needleAngle = NeedleLow;
    public int sectorCount = 12;
    public int launchValue;
    public bool launched, resultShown, spinRequested;
    public short wheelId;
    public long revealStart;

    public static WheelScreen GetInstance()
    {
        return instance ?? (instance = new WheelScreen());
    }

    public static WheelScreen Existing()
    {
        return instance;
    }

    public static void ResetStatics()
    {
        instance = null;
    }

    public WheelScreen()
    {
        radius = 90 * ViewRoot.Scale;
        centre = new MapPoint(GameCanvas.canvasWidth, GameCanvas.halfViewHeight);
        spinCommand = new Command(SpinCaption, SpinId, this);
        waitCommand = new Command(WaitCaption, WaitId, this);
        closeCommand = new Command(TextTables.closeCaption, CloseId, this);
        middleCommand = spinCommand;
        if (GameMath.CosTable == null)
            GameMath.BuildTables();
        LoadImages();
    }

    static void LoadImages()
    {
        if (SectorImage != null)
            return;
        string folder = TextTables.ImageFolder(GameCanvas.uiScale);
        SectorImage = GameImage.CreateFromBytesResource(folder + ImageSector);
        FrameImage = GameImage.CreateFromBytesResource(folder + ImageFrame);
        HighlightImage = GameImage.CreateFromBytesResource(folder + ImageHighlight);
        HubImage = GameImage.CreateFromBytesResource(folder + ImageHub);
        NeedleImage = GameImage.CreateFromBytesResource(folder + ImageNeedle);
        GameImage sparks = GameImage.CreateFromBytesResource(folder + ImageSparks);
        if (sparks != null)
            ParticleSheet = new SpriteSheet(sparks, 11 * ViewRoot.Scale, 11 * ViewRoot.Scale);
    }

    static long Tenths { get { return GameCanvas.CurrentTimeMillis() / 100; } }

    int ShownRewards { get { return System.Math.Min(rewards.Size(), MaxRewards); } }

    public void Open(ViewBase view, short id)
    {
        previousView = view;
        wheelId = id;
        // At the right edge of the canvas as it is now.
        centre = new MapPoint(GameCanvas.canvasWidth, GameCanvas.halfViewHeight);
        GameCanvas.keyPressed[5] = false;
        GameCanvas.currentScreen = this;
    }

    public override void Update()
    {
        if (!resultShown)
        {
            if (SoftKeyPressed[MiddleKey] == Armed)
            {
                if (needleAngle < NeedleHigh)
                    needleAngle += NeedleStep;
            }
            else if (needleAngle > NeedleLow)
            {
                needleAngle -= NeedleStep;
            }
        }
        base.Update();
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        if (id == SpinId)
        {
            spinRequested = true;
            if (needleAngle > NeedleLow)
                Launch();
        }
        else if (id == CloseId)
        {
            if (previousView != null && previousView != this)
                previousView.Show();
            Reset();
        }
    }

    void Launch()
    {
        if (launched || !spinRequested)
            return;
        launchValue = needleAngle;
        RequestService.GetInstance().RequestMinus64(wheelId, (short)(needleAngle - NeedleLow));
        GameCanvas.ShowWaitingDefault();
    }

    // The answer to -64: the local player's spin starts the wheel; another
    // player's rewards float over that player when they are on the map.
    public void Show(int playerId, short value, ArrayList lines)
    {
        var list = new ListWrapper();
        int count = lines == null ? 0 : lines.Count;
        for (int i = 0; i < count && list.Size() < MaxRewards; i++)
            if (lines[i] is ProfileLine)
                list.AddElement(lines[i]);
        if (count > MaxRewards)
            RuntimeUtil.Log("the wheel's answer carries " + count + " rewards; the first " + MaxRewards + " are kept");
        PlayerCharacter local = GameSetup.player;
        if (local == null || playerId != local.Id)
        {
            PlayerCharacter other = GameCanvas.world != null ? WorldController.FindPlayerById(playerId) : null;
            if (other != null)
                ApplyRewards(list, other, value + 120);
            return;
        }
        middleCommand = waitCommand;
        rewards = list;
        spinSpeed = launchValue + 10;
        launched = true;
        GameCanvas.EndWaiting();
    }

    public override void Tick()
    {
        if (previousView != null && previousView != this)
            previousView.Tick();
        if (spinSpeed > 0)
        {
            wheelAngle -= spinSpeed;
            if (wheelAngle < 0)
                wheelAngle += FullTurn;
            if (spinSpeed >= 10)
                spinSpeed -= 1;
            else if (wheelAngle / 20 % sectorAngle == 0)
                spinSpeed = 0;
            if (GameCanvas.frameCounter % 8 == 4)
            {
                int a = wheelAngle / 20 + GameMath.Random(sectorCount) * sectorAngle;
                if (a > 360)
                    a -= 360;
                MapPoint rim = RimPoint(a, radius);
                SpawnBurst(rim.x, rim.y);
            }
        }
        if (spinSpeed == 0 && launched)
            ShowResult();
        if (middleCommand == waitCommand && resultShown && AllRevealed())
            middleCommand = closeCommand;
        StepParticles();
        if (resultShown)
        {
            long elapsed = Tenths - revealStart;
            for (int i = 0; i < ShownRewards; i++)
            {
                if (revealed[i] || elapsed <= (i + 1) * 5)
                    continue;
                revealed[i] = true;
                var reward = (ProfileLine)rewards.ElementAt(i);
                SpawnBurst(reward.extraA, reward.extraB);
            }
        }
    }

    // Every reward the answer carried (up to three) is shown.
    public bool AllRevealed()
    {
        for (int i = 0; i < ShownRewards; i++)
            if (!revealed[i])
                return false;
        return true;
    }

    void StepParticles()
    {
        for (int i = particles.Size() - 1; i >= 0; i--)
        {
            var p = (WheelSpark)particles.ElementAt(i);
            p.x += p.vx;
            if (System.Math.Abs(p.vx) > 1)
                p.vx -= p.vx / System.Math.Abs(p.vx);
            p.y += p.vy;
            p.vy += 1;
            p.age += 1;
            if (p.age > 20)
                particles.RemoveElementAt(i);
        }
    }

    public void SpawnBurst(int x, int y)
    {
        for (int i = 0; i < 10; i++)
        {
            int vx = GameMath.Random(80) / 10;
            particles.AddElement(new WheelSpark { x = x, y = y, vx = i % 2 == 0 ? -vx : vx,
                                                  vy = -(GameMath.Random(70) / 10) });
        }
    }

    void ShowResult()
    {
        launched = false;
        resultShown = true;
        spinRequested = false;
        revealStart = Tenths;
        for (int i = 0; i < rewards.Size(); i++)
        {
            MapPoint at = RimPoint(i == 0 ? 150 : i == 1 ? 180 : 210, radius);
            var reward = (ProfileLine)rewards.ElementAt(i);
            reward.extraA = at.x;
            reward.extraB = at.y;
        }
    }

    // Closing: the rewards go to the local player once, and the wheel is ready again.
    public void Reset()
    {
        resultShown = false;
        middleCommand = spinCommand;
        for (int i = 0; i < revealed.Length; i++)
            revealed[i] = false;
        particles.RemoveAllElements();
        if (GameSetup.player != null)
            ApplyRewards(rewards, GameSetup.player, 0);
        rewards = new ListWrapper();
    }

    public static void ApplyRewards(ListWrapper list, PlayerCharacter player, int delay)
    {
        for (int i = 0; list != null && i < list.Size(); i++)
        {
            var reward = list.ElementAt(i) as ProfileLine;
            if (reward == null)
                continue;
            string text = null;
            switch (reward.kind)
            {
            case 1:
                CachedImage icon = CatalogueManagerA.GetImage(reward.value);
                GameCanvas.AddOverlayEntryEx(0, player.X, player.Y - 50, -1, icon == null ? null : icon.image, delay);
                break;
            case 2:
                text = PlusSign + reward.firstAmount + CoinWord;
                player.SetMainAmount(player.Amounts[0] + reward.firstAmount);
                break;
            case 3:
                text = PlusSign + reward.secondAmount + ExperienceUnit;
                player.SetLevelFromExperience(player.Experience + reward.secondAmount);
                break;
            case 4:
                text = PlusSign + reward.thirdAmount + SecondCurrencyWord;
                player.Amounts[2] += reward.thirdAmount;
                break;
            }
            if (!string.IsNullOrEmpty(text))
            {
                GameCanvas.AddOverlayEntryTimed(text, player.X, player.Y - 50, -1, 1, delay);
                delay += 20;
            }
        }
    }

    // The point at a whole-degree angle and radius from the centre (screen y grows down).
    public MapPoint RimPoint(int angle, int r)
    {
        return new MapPoint(centre.x + (GameMath.AngleTableB(angle) * r >> 10),
                            centre.y - (GameMath.AngleTableA(angle) * r >> 10));
    }

    public override void Paint(Graphics2D g)
    {
        if (previousView != null && previousView != this)
            previousView.PaintUnder(g);
        GameCanvas.ResetClipToView(g);
        int b = wheelAngle / 20;
        for (int i = 0; i < sectorCount; i++)
        {
            int a = SectorAngle(b, i);
            if (a >= 82 && a <= 278)
                DrawAt(g, SectorImage, RimPoint(a, radius));
        }
        if (resultShown)
            PaintRewards(g);
        long elapsed = Tenths - revealStart;
        int k = 0;
        for (int i = 0; i < sectorCount; i++)
        {
            int a = SectorAngle(b, i);
            if (a < 82 || a > 278)
                continue;
            MapPoint rim = RimPoint(a, radius);
            bool highlight = true;
            if (resultShown && a >= 150 && a <= 210)
            {
                highlight = elapsed > 5 * k && elapsed <= 5 * (k + 1);
                k++;
            }
            if (highlight)
                DrawAt(g, HighlightImage, rim);
            DrawAt(g, FrameImage, rim);
        }
        if (HubImage != null)
            g.DrawImage(HubImage, centre.x - HubImage.width / 2, centre.y, 3);
        DrawAt(g, NeedleImage, RimPoint(needleAngle, radius / 2));
        if ((resultShown || spinSpeed > 0) && ParticleSheet != null)
            for (int i = 0; i < particles.Size(); i++)
            {
                var p = (WheelSpark)particles.ElementAt(i);
                ParticleSheet.DrawFrame(p.age / 5, p.x, p.y, 0, 3, g);
            }
        base.Paint(g);
    }

    int SectorAngle(int b, int i)
    {
        int a = b + sectorAngle * i;
        return a > 360 ? a - 360 : a;
    }

    static void DrawAt(Graphics2D g, GameImage image, MapPoint at)
    {
        if (image != null)
            g.DrawImage(image, at.x, at.y, 3);
    }

    void PaintRewards(Graphics2D g)
    {
        GameFont font = GameCanvas.font1;
        for (int i = 0; i < ShownRewards; i++)
        {
            if (!revealed[i])
                continue;
            var reward = (ProfileLine)rewards.ElementAt(i);
            int x = reward.extraA, y = reward.extraB;
            if (reward.kind == 1)
            {
                CatalogueManagerA.DrawIcon(g, reward.value, x, y, 3);
                if (font != null && reward.text != null)
                    font.DrawString(g, reward.text, x - 17, y - 7, 1);
                continue;
            }
            if (font == null)
                continue;
            string unit = reward.kind == 2 ? CoinWord : reward.kind == 3 ? ExperienceUnit : SecondCurrencyWord;
            int amount = reward.kind == 2 ? reward.firstAmount : reward.kind == 3 ? reward.secondAmount
                                                                                  : reward.thirdAmount;
            font.DrawString(g, unit.Trim(), x, y - font.Height() / 2, 2);
            font.DrawString(g, amount.ToString(System.Globalization.CultureInfo.InvariantCulture), x - 17, y - 8, 1);
        }
    }
}

// One sparkle of the wheel.
public class WheelSpark
{
    public int x, y, vx, vy, age;
}
