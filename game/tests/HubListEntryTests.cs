// The hub's running machine job shown as the list screen's page: its time
// text and the layout of the page's buttons.
using NUnit.Framework;

[TestFixture]
public class HubListEntryTests : GameFixture
{
    [TestCase(3605, "1:0:5")]
    [TestCase(59, "59")]
    [TestCase(60, "1:0")]
    [TestCase(3600, "1:0:0")]
    [TestCase(7322, "2:2:2")]
    [TestCase(0, "0")]
    public void TheTimeLeftHasNoLeadingZeros(int seconds, string text)
    {
        Assert.AreEqual(text, CraftingProgressEntry.TimeText(seconds));
    }

    [Test]
    public void ThePageButtonsStandSideBySideUnderTheList()
    {
        ListScreen list = ListScreen.GetInstance();
        ListScreen.PanelY = 40;
        ListScreen.PanelHeight = 300;
        WidgetPanel.ButtonWidth = 80;
        WidgetPanel.ButtonHeight = 30;
        var page = new CraftingProgressEntry("Hurry", 22, list);
        int c = GameCanvas.canvasWidth / 2, b = CraftingProgressEntry.ButtonOffset;
        list.leftCommand = new Command("Collect", 23);
        list.rightCommand = new Command("Back", 1);
        page.Hook();
        Assert.AreEqual(new[] { c - b, 310, c + b, 310 },
                        new[] { list.leftCommand.x, list.leftCommand.y, list.rightCommand.x, list.rightCommand.y });
        list.leftCommand = null;
        page.Hook();
        Assert.AreEqual(c, list.rightCommand.x, "alone, the second button is centred");
    }
}
