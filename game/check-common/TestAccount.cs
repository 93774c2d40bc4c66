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
        string name, password;
        if (!Read(check, out name, out password))
            return;
        Debug.Log(check + ": logging in as " + name);
        login.nameField.SetText(name);
        login.SetPasswordText(password);
        GameSetup.useDefaultServer = true;
        login.SendLogin();
    }

    // The account's name and password; false (and an error) when the
    // environment names none.
    public static bool Read(string check, out string name, out string password)
    {
        name = Environment.GetEnvironmentVariable("KAVRA_GAME_LOGIN") ?? "";
        password = "";
        string passwordFile = Environment.GetEnvironmentVariable("KAVRA_GAME_PASSWORD_FILE");
        if (name.Length == 0 || string.IsNullOrEmpty(passwordFile))
        {
            Debug.LogError(check + ": no test account in the environment");
            return false;
        }
        password = File.ReadAllText(passwordFile).TrimEnd('\r', '\n');
        return true;
    }
}
