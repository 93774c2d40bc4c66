// The server's account offer and the four-field account form: a question or
// a message that opens the form, and the form's submit, which checks the
// fields and sends the account (-25). Field 2 only repeats the password and
// is never sent.
public class AccountOfferMessageAction : ActionCallback
{
    readonly string text;
    public AccountOfferMessageAction(string text) { this.text = text; }
    public void Run() { GameCanvas.ShowMessageWithAction(text, new OpenAccountFormAction()); }
}

public class AccountOfferConfirmAction : ActionCallback
{
    readonly string text;
    public AccountOfferConfirmAction(string text) { this.text = text; }
    public void Run() { GameCanvas.ShowConfirm(text, new OpenAccountFormAction()); }
}

public class OpenAccountFormAction : ActionCallback
{
    public static readonly string[][] Labels = {
        new[] { "Account", "" }, new[] { "Password", "" }, new[] { "Again", "the password once more" },
        new[] { "Friend", "a friend's code (optional)" },
    };

    public void Run()
    {
        var fields = new TextField[4];
        for (int i = 0; i < fields.Length; i++)
            fields[i] = new TextField(0, GameCanvas.currentScreen, new SubmitAccountFormAction(fields));
        fields[0].SetFocus(true);
        fields[0].SetInputType(KeyboardInput.ModeText);
        fields[1].SetInputType(KeyboardInput.ModePassword);
        fields[2].SetInputType(KeyboardInput.ModePassword);
        fields[3].SetInputType(KeyboardInput.ModeText);
        FormOverlay form = FormOverlay.GetInstance();
        form.Show(fields, Labels, new Command(TextTables.submitCaption, new SubmitAccountFormAction(fields)),
                  GameCanvas.viewHeight);
        GameCanvas.fullScreenView = form;
    }
}

public class SubmitAccountFormAction : ActionCallback
{
    readonly TextField[] fields;
    public SubmitAccountFormAction(TextField[] fields) { this.fields = fields; }

    // The first failing check shows its message and keeps the form.
    public void Run()
    {
        string name = fields[0].GetText(), password = fields[1].GetText(), again = fields[2].GetText();
        if (name.Length == 0)
        {
            GameCanvas.ShowMessage(TextTables.accountNameMissingText);
            return;
        }
        if (password.Length == 0 || again.Length == 0)
        {
            GameCanvas.ShowMessage(TextTables.accountPasswordMissingText);
            return;
        }
        if (password != again)
        {
            GameCanvas.ShowMessage(TextTables.accountPasswordsDifferText);
            return;
        }
        GameCanvas.fullScreenView = null;
        RequestService.GetInstance().RequestMinus25(name, password, fields[3].GetText());
    }
}
