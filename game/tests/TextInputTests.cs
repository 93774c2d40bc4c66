// The text input screen and the form overlay on the real engine: the line's
// 40-character limit, an emptied line ending the edit, the client chosen at
// opening, the docked layout, the done action, and the form's layout, keys,
// close button and command 0.
using System.Collections.Generic;
using NUnit.Framework;

class TextClientScreen : JournaledScreen, TextReceiver
{
    public readonly List<string> texts = new List<string>();
    public override void OnTextEntered(string text) { texts.Add(text); }
}

class RunCount : ActionCallback
{
    public int runs;
    public void Run() { runs++; }
}

[TestFixture]
public class TextInputTests : GameFixture
{
    TextClientScreen screen;

    [SetUp]
    public void Canvas()
    {
        GameCanvas.fontLarge = GameCanvas.font1 = new FixedFont();
        GameCanvas.canvasWidth = 800;
        GameCanvas.canvasHeight = GameCanvas.viewHeight = 600;
        ViewBase.ButtonWidth = 80;
        WidgetPanel.ButtonHeight = 30;
        screen = new TextClientScreen();
        GameCanvas.currentScreen = screen;
    }

    static void Type(TextInputScreen input, string keys)
    {
        foreach (char c in keys)
            input.KeyPressed(c);
    }

    [Test]
    public void TheLineTakes40CharactersAndEndsWhenEmptied()
    {
        TextInputScreen input = TextInputScreen.GetInstance();
        input.Open();
        Assert.IsTrue(TextInputScreen.active);
        Type(input, new string('x', 41));
        Assert.AreEqual(40, input.field.GetText().Length, "the 41st character is ignored");
        for (int i = 0; i < 39; i++)
            input.KeyPressed(8);
        Assert.IsTrue(TextInputScreen.active);
        input.KeyPressed(8);
        Assert.IsFalse(TextInputScreen.active, "deleting the last character ends editing");
    }

    [Test]
    public void TheTextGoesToTheClientChosenAtOpening()
    {
        TextInputScreen input = TextInputScreen.GetInstance();
        input.Open();
        Type(input, "hi");
        // Opening again while active keeps the first client.
        GameCanvas.currentScreen = new PlayerListViewStandIn();
        input.Open();
        Assert.AreSame(screen, input.client);
        new TextInputDoneAction(input).Run();
        CollectionAssert.AreEqual(new[] { "hi" }, screen.texts);
        Assert.AreEqual("", input.field.GetText());
        Assert.IsFalse(TextInputScreen.active);

        // Over a view that takes no text, the room screen is the client.
        input.Open();
        Assert.AreSame(RoomScreen.GetInstance(), input.client);
        // Without a client the done action does nothing: the text stays.
        input.client = null;
        Type(input, "ok");
        new TextInputDoneAction(input).Run();
        Assert.AreEqual("ok", input.field.GetText());
        Assert.IsTrue(TextInputScreen.active);
    }

    [Test]
    public void TheDockedLayoutHidesTheCommandAndWidensTheField()
    {
        TextInputScreen input = TextInputScreen.GetInstance();
        int h = input.field.Height;
        Assert.AreEqual(600 - h - 7, input.field.Top);
        Assert.AreEqual(800 - 40 - 2, input.middleCommand.x);
        Assert.AreEqual(input.middleCommand.x - 40 - 10, input.field.Width);
        DockedInputScreen.Shown = true;
        try
        {
            input.SetHeight(600);
            Assert.AreEqual(-200, input.middleCommand.y);
            Assert.AreEqual(800 - 10, input.field.Width);
            Assert.AreEqual(600 - h - 7 - 30, input.field.Top);
        }
        finally
        {
            DockedInputScreen.Shown = false;
        }
    }

    // A field filled before it is laid out (the form's prefilled values, a
    // remembered name) shows its text once it has its width; a text longer
    // than the field still keeps the caret inside the right edge.
    [Test]
    public void AFieldFilledBeforeItsLayoutShowsItsText()
    {
        GameCanvas.font2 = new FixedFont();
        GameCanvas.fontC18 = null;
        var fields = new[] { new TextField(0, screen, null), new TextField(0, screen, null) };
        fields[0].SetText("Ann");
        fields[1].SetText(new string('x', 20));
        Assert.Less(fields[0].Scroll, 0, "scrolled for a field of no width");
        FormOverlay.GetInstance().Show(fields, new[] { new[] { "Name" }, new[] { "Age" } }, null, 600);
        Assert.AreEqual(0, fields[0].Scroll, "the short text is not shifted");
        // 200 pixels of text in a 120-pixel field: the caret stays 20 + 12 inside.
        Assert.AreEqual(120, fields[1].Width);
        Assert.AreEqual(120 - 200 - 20 - 12, fields[1].Scroll);
        fields[0].SetFocus(false);
        fields[0].SetFocus(true);
        Assert.AreEqual(0, fields[0].Scroll, "the focus keeps the text in place");
    }

    [Test]
    public void TheFormLaysOutItsFieldsAndClosesByCommand0OrItsButton()
    {
        FormOverlay form = FormOverlay.GetInstance();
        var fields = new[] { new TextField(0, screen, null), new TextField(0, screen, null) };
        var labels = new[] { new[] { "Name", "" }, new[] { "Age", "years" } };
        form.Show(fields, labels, new Command("OK", FormOverlay.DoneId), 600);
        var done = new RunCount();
        form.action = done;
        GameCanvas.fullScreenView = form;
        Assert.AreEqual((800 - 190) / 2, form.x);
        // Fields are as tall as the display profile's field frame.
        int h = fields[0].Height;
        Assert.AreEqual(2 * h + 3 * 20 + 6, form.height);
        // The widest label line is "years" (50): every field is 190 - 30 - 50 wide.
        Assert.AreEqual(new[] { 110, 110 }, new[] { fields[0].Width, fields[1].Width });
        Assert.AreEqual(form.y + 3 + 20, fields[0].Top);
        Assert.AreEqual(fields[0].Top + h + 20, fields[1].Top);
        Assert.IsTrue(fields[0].HasFocus());

        // Keys go to the focused field only.
        form.KeyPressed('a');
        Assert.AreEqual(new[] { "a", "" }, new[] { fields[0].GetText(), fields[1].GetText() });

        // Another id goes to the current screen; id 0 runs the action and closes.
        form.OnCommandId(3);
        Assert.AreSame(form, GameCanvas.fullScreenView);
        form.OnCommandId(FormOverlay.DoneId);
        Assert.AreEqual(1, done.runs);
        Assert.IsNull(GameCanvas.fullScreenView);

        // The close button: sliding off keeps it open; pressed and released on it closes.
        GameCanvas.fullScreenView = form;
        int cx = form.x + form.width - 24 + 20, cy = form.y - 19 + 20;
        SetPointer(true, true, false, cx, cy);
        form.Update();
        SetPointer(false, true, false, cx - 200, cy + 200);
        form.Update();
        SetPointer(false, false, true, cx - 200, cy + 200);
        form.Update();
        Assert.AreSame(form, GameCanvas.fullScreenView);
        SetPointer(true, true, false, cx, cy);
        form.Update();
        SetPointer(false, false, true, cx, cy);
        form.Update();
        Assert.AreEqual(2, done.runs);
        Assert.IsNull(GameCanvas.fullScreenView);
    }
}
