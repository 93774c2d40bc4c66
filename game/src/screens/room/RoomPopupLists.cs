// The top bar's two room buttons open the room screen's two popup lists of
// commands at the button. The room's menus fill the lists; a list without
// commands opens nothing.
public partial class RoomScreen
{
    public const int FirstPopupList = 0, SecondPopupList = 1;

    public readonly ListWrapper[] popupLists = { new ListWrapper(), new ListWrapper() };

    public void OpenPopupList(int which, int x, int y)
    {
        ListWrapper commands = which >= 0 && which < popupLists.Length ? popupLists[which] : null;
        if (commands == null || commands.Size() == 0)
        {
            RuntimeUtil.Log("RoomScreen: popup list " + which + " has no commands; nothing opens");
            return;
        }
        CommandPopupList.GetInstance().Show(commands, x, y);
    }
}
