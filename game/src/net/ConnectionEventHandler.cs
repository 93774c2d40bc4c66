// Turns connection events and the dispatcher's general commands into
// popups, screen changes and feature switches.
using System.Collections;

public class ConnectionEventHandler
{
    public void OnConnectFailed() { CallJournal.Record("ConnectionEventHandler.OnConnectFailed"); }
    public void ReturnToStart() { CallJournal.Record("ConnectionEventHandler.ReturnToStart"); }
    public void OnPlayerDataLoaded() { CallJournal.Record("ConnectionEventHandler.OnPlayerDataLoaded"); }
    public void ShowServerText(string text) { CallJournal.Record("ConnectionEventHandler.ShowServerText", text); }
    public void ShowText(string text) { CallJournal.Record("ConnectionEventHandler.ShowText", text); }
    public void ShowBanner(string text) { CallJournal.Record("ConnectionEventHandler.ShowBanner", text); }
    public void ShowTextOrNotice(string text, bool notice)
    {
        CallJournal.Record("ConnectionEventHandler.ShowTextOrNotice", text, notice);
    }
    public void AskOpenLink(string question, string link)
    {
        CallJournal.Record("ConnectionEventHandler.AskOpenLink", question, link);
    }
    public void ShowTitledText(int id, string title, string body)
    {
        CallJournal.Record("ConnectionEventHandler.ShowTitledText", id, title, body);
    }
    public void SwitchFeature(sbyte feature) { CallJournal.Record("ConnectionEventHandler.SwitchFeature", feature); }
    public void ShowInfoList(ArrayList list) { CallJournal.Record("ConnectionEventHandler.ShowInfoList", list); }
    public void ShowResultA(sbyte result, string text)
    {
        CallJournal.Record("ConnectionEventHandler.ShowResultA", result, text);
    }
    public void ShowResultB(int kind, sbyte result, string text)
    {
        CallJournal.Record("ConnectionEventHandler.ShowResultB", kind, result, text);
    }
    public void AskConfirmRequest(string question, string a, string b)
    {
        CallJournal.Record("ConnectionEventHandler.AskConfirmRequest", question, a, b);
    }
    public void ShowChoiceMenu(int id, sbyte kind, string[] texts, short[] shorts, string a, string b, bool[] flags)
    {
        CallJournal.Record("ConnectionEventHandler.ShowChoiceMenu", id, kind, texts, shorts, a, b, flags);
    }
    public void ShowInputPanel(int id, sbyte kind, string text, sbyte flag)
    {
        CallJournal.Record("ConnectionEventHandler.ShowInputPanel", id, kind, text, flag);
    }
}
