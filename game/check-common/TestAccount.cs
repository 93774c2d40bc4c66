// The double's test account (the name from KAVRA_GAME_LOGIN, the password
// from the file KAVRA_GAME_PASSWORD_FILE names) typed into the login view and
// sent as its login command sends it, to the server the double gave in the
// environment. The check's name heads its log lines.
using System;
using System.IO;
using KavraEngine;

public static class TestAccount
{
    public static void LogIn(LoginView login, string check)
    {
        string name = Environment.GetEnvironmentVariable("KAVRA_GAME_LOGIN");
        string passwordFile = Environment.GetEnvironmentVariable("KAVRA_GAME_PASSWORD_FILE");
        if (string.IsNullOrEmpty(name) || string.IsNullOrEmpty(passwordFile))
        {
            Debug.LogError(check + ": no test account in the environment");
            return;
        }
        Debug.Log(check + ": logging in as " + name);
        login.nameField.SetText(name);
        login.SetPasswordText(File.ReadAllText(passwordFile).TrimEnd('\r', '\n'));
        GameSetup.useDefaultServer = true;
        login.SendLogin();
    }
}
