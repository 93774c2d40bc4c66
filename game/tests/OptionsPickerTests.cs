// The options dialog's record, volume and touches, and the icon picker's
// choice and grid, on the real engine.
using NUnit.Framework;

[TestFixture]
public class OptionsPickerTests : HallFixture
{
    class LoudMixer : GameMixer
    {
        public float volume;
        public float Volume { get { return volume; } set { volume = value; } }
        public void PlayOneShot(SoundClip clip, float volume) {}
        public void Stop() {}
    }

    [TearDown]
    public void Forget()
    {
        RecordStore.SaveRecord(OptionsDialog.RecordName, new sbyte[0]);
        SoundBank.mixer = new SilentMixer();
    }

    [Test]
    public void TheSixByteRecordRoundTripsAndAStored2ReadsAs0()
    {
        OptionsDialog dialog = OptionsDialog.GetInstance();
        OptionsDialog.Options = new[] { 1, 0, 1, 0, 1 };
        dialog.SaveOptions(70);
        CollectionAssert.AreEqual(new sbyte[] { 70, 1, 0, 1, 0, 1 }, RecordStore.LoadRecord(OptionsDialog.RecordName));
        OptionsDialog.Options = new int[5];
        dialog.LoadOptions();
        CollectionAssert.AreEqual(new[] { 1, 0, 1, 0, 1 }, OptionsDialog.Options);
        Assert.AreEqual(70, OptionsDialog.Volume);
        RecordStore.SaveRecord(OptionsDialog.RecordName, new sbyte[] { 120, 2, 1, 0, 0, 2 });
        dialog.LoadOptions();
        CollectionAssert.AreEqual(new[] { 0, 1, 0, 0, 0 }, OptionsDialog.Options, "a stored 2 reads as 0");
        Assert.AreEqual(100, OptionsDialog.Volume, "a stored 120 is kept to 100");
        RecordStore.SaveRecord(OptionsDialog.RecordName, new sbyte[] { -5, 0, 0, 0, 0, 0 });
        dialog.LoadOptions();
        Assert.AreEqual(0, OptionsDialog.Volume, "a negative volume is kept to 0");
    }

    [Test]
    public void TheVolumeStaysWithin0And100AndTogglesIgnoreTheDirection()
    {
        var mixer = new LoudMixer();
        SoundBank.mixer = mixer;
        OptionsDialog dialog = OptionsDialog.GetInstance();
        OptionsDialog.Volume = 100;
        dialog.Adjust(1, OptionsDialog.VolumeRow);
        Assert.AreEqual(100, OptionsDialog.Volume);
        Assert.AreEqual(1f, mixer.volume);
        OptionsDialog.Volume = 0;
        dialog.Adjust(-1, OptionsDialog.VolumeRow);
        Assert.AreEqual(0, OptionsDialog.Volume);
        dialog.Adjust(-1, 0);
        Assert.AreEqual(1, OptionsDialog.Options[0], "minus toggles a switch row too");
        dialog.Adjust(1, 0);
        Assert.AreEqual(0, OptionsDialog.Options[0]);
    }

    void PressAndRelease(OptionsDialog dialog, int x, int y, int releaseX)
    {
        Press(x, y);
        dialog.Update();
        EndFrame();
        MoveTo(releaseX, y);
        dialog.Update();
        Release();
        dialog.Update();
        EndFrame();
    }

    [Test]
    public void WithoutAudioNothingReacts()
    {
        OptionsDialog dialog = OptionsDialog.GetInstance();
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
        dialog.Show();
        Assert.AreEqual(0, OptionsDialog.Volume);
        Assert.AreEqual(new[] { 0, 0, 0 }, new[] { OptionsDialog.Options[0], OptionsDialog.Options[1], OptionsDialog.Options[2] });
        int plusX = dialog.PanelX + dialog.PanelWidth - 30, rowY = dialog.PanelY + 3 * dialog.RowHeight;
        PressAndRelease(dialog, plusX, rowY, plusX);
        Assert.AreEqual(0, OptionsDialog.Volume, "no audio: the plus key does nothing");

        SoundBank.mixer = new LoudMixer();
        PressAndRelease(dialog, plusX, rowY, plusX);
        Assert.AreEqual(10, OptionsDialog.Volume);
        PressAndRelease(dialog, plusX, rowY, plusX + 60);
        Assert.AreEqual(10, OptionsDialog.Volume, "a press that slides off changes nothing");
    }

    [Test]
    public void ThePickersSecondTouchSendsThePositionWithTheTarget()
    {
        MapScreen.targetByte = 9;
        IconPickerPopup picker = IconPickerPopup.GetInstance();
        picker.SetItems(new[] { 4, 7, 2, 5, 1 });
        picker.Open(PlayerListViewStandIn.Instance);
        picker.SelectItem(3, true);
        Assert.AreEqual("nothing", LastSent(), "the first touch selects");
        picker.SelectItem(3, true);
        StringAssert.StartsWith("50[09 03 ", LastSent(), "the position, not the icon");
        Assert.AreSame(PlayerListViewStandIn.Instance, GameCanvas.currentScreen);
    }

    // Closing the popup as a screen (the shared panel's close button calls
    // the current screen's Close) leaves it for the screen it covered.
    [Test]
    public void ClosingThePickerAsAScreenShowsTheCoveredScreen()
    {
        IconPickerPopup picker = IconPickerPopup.GetInstance();
        picker.SetItems(new[] { 4, 7 });
        picker.Open(PlayerListViewStandIn.Instance);
        Assert.IsTrue(GameCanvas.worldAgent.Active);
        ((ViewBase)picker).Close();
        Assert.AreSame(PlayerListViewStandIn.Instance, GameCanvas.currentScreen);
        Assert.IsFalse(GameCanvas.worldAgent.Active, "the grid is put away");
        Assert.AreEqual("nothing", LastSent(), "no choice is sent");
    }

    [Test]
    public void SeventeenItemsTakeFiveLines()
    {
        IconPickerPopup picker = IconPickerPopup.GetInstance();
        picker.SetItems(new int[17]);
        Assert.AreEqual(5, picker.Lines);
        Assert.AreEqual(5 * picker.CellSize, GameCanvas.worldAgent.ContentHeight);
        picker.SetItems(new int[16]);
        Assert.AreEqual(4, picker.Lines);
    }
}
