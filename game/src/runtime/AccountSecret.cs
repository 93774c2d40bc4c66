// The account's password, kept apart from the preferences: in a file of the
// game's data folder that only the user may read or write (mode 0600). The
// preference record keeps only the file's name.
using System;
using System.IO;
using System.Runtime.InteropServices;
using KavraEngine;

public static class AccountSecret
{
    public const string FileName = "account.secret";
    const int OwnerReadWrite = 0x180; // 0600

    [DllImport("libc", SetLastError = true)]
    static extern int chmod(string path, int mode);

    static string Folder()
    {
        return Application.persistentDataPath;
    }

    // Writes the password and returns the reference to keep in the record;
    // null when it could not be written (the reason is logged, not the text).
    public static string Save(string password)
    {
        string path = Path.Combine(Folder(), FileName);
        string partial = path + ".new";
        try
        {
            Directory.CreateDirectory(Folder());
            using (var created = new FileStream(partial, FileMode.Create, FileAccess.Write))
            {
                // Restricted before a byte of the secret is written.
                if (chmod(partial, OwnerReadWrite) != 0)
                    throw new IOException("The account file's access could not be restricted (error " +
                                          Marshal.GetLastWin32Error() + ").");
                byte[] bytes = GameText.Utf8.GetBytes(password ?? "");
                created.Write(bytes, 0, bytes.Length);
            }
            if (File.Exists(path))
                File.Delete(path);
            File.Move(partial, path);
            return FileName;
        }
        catch (Exception e)
        {
            Debug.LogError("AccountSecret: the password could not be saved: " + e.Message);
            if (File.Exists(partial))
                File.Delete(partial);
            return null;
        }
    }

    // The password a record refers to; null when there is none. A reference
    // that is not the secret's own file name is refused (the record is data).
    public static string Load(string reference)
    {
        if (reference != FileName)
            return null;
        string path = Path.Combine(Folder(), FileName);
        try
        {
            return File.Exists(path) ? GameText.Utf8.GetString(File.ReadAllBytes(path)) : null;
        }
        catch (Exception e)
        {
            Debug.LogError("AccountSecret: the password could not be read: " + e.Message);
            return null;
        }
    }

    public static void Delete()
    {
        string path = Path.Combine(Folder(), FileName);
        if (File.Exists(path))
            File.Delete(path);
    }
}

// The account record's bytes: the name, the reference to the secret file
// where the record's layout would hold the password, and the setting byte.
// The password itself never enters the record (preferences are plain text).
public static class AccountRecord
{
    public static sbyte[] Encode(string name, string password, sbyte setting)
    {
        string reference = AccountSecret.Save(password);
        if (reference == null)
            return null;
        var writer = new ByteWriter();
        writer.WriteUTF(name ?? "");
        writer.WriteUTF(reference);
        writer.WriteByte(setting);
        return writer.ToByteArray();
    }

    // False when the record is cut short or malformed; the outputs are then
    // left as they were.
    public static bool Decode(sbyte[] record, ref string name, ref string password, ref sbyte setting)
    {
        try
        {
            var reader = new PayloadReader(new ByteReader(record));
            string readName = reader.Text();
            string reference = reader.Text();
            sbyte readSetting = reader.Byte();
            name = readName;
            password = AccountSecret.Load(reference);
            setting = readSetting;
            return true;
        }
        catch (BadPayloadException e)
        {
            KavraEngine.Debug.LogError("AccountRecord: the account record is unreadable: " + e.Message);
            return false;
        }
    }
}
