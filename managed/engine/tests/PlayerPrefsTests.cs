using KavraEngine;
using NUnit.Framework;

[TestFixture]
public class PlayerPrefsTests
{
    [SetUp]
    [TearDown]
    public void Clear() { PlayerPrefs.DeleteAll(); }

    [Test]
    public void ReadsOfAnotherKindGiveTheDefault()
    {
        PlayerPrefs.SetInt("k", 3);
        Assert.AreEqual(0f, PlayerPrefs.GetFloat("k"));
        Assert.AreEqual(2.5f, PlayerPrefs.GetFloat("k", 2.5f));
        Assert.AreEqual("", PlayerPrefs.GetString("k"));
        Assert.AreEqual(3, PlayerPrefs.GetInt("k"));
        Assert.IsTrue(PlayerPrefs.HasKey("k"));

        PlayerPrefs.SetFloat("f", 2.5f);
        Assert.AreEqual(0, PlayerPrefs.GetInt("f"));
        Assert.AreEqual(7, PlayerPrefs.GetInt("f", 7));
        Assert.AreEqual(2.5f, PlayerPrefs.GetFloat("f"));

        PlayerPrefs.SetString("s", "12");
        Assert.AreEqual(0, PlayerPrefs.GetInt("s"));
        Assert.AreEqual("12", PlayerPrefs.GetString("s"));

        // A later write of another kind replaces the value.
        PlayerPrefs.SetString("k", "text");
        Assert.AreEqual(0, PlayerPrefs.GetInt("k"));
        Assert.AreEqual("text", PlayerPrefs.GetString("k"));
    }

    [Test]
    public void MissingKeysAndOddKeys()
    {
        Assert.AreEqual("", PlayerPrefs.GetString("missing"));
        Assert.AreEqual("fallback", PlayerPrefs.GetString("missing", "fallback"));
        Assert.IsFalse(PlayerPrefs.HasKey("missing"));

        PlayerPrefs.SetString("a@b", "at");
        Assert.AreEqual("at", PlayerPrefs.GetString("a_b"));
        PlayerPrefs.SetInt("a_b", 4);
        Assert.AreEqual(4, PlayerPrefs.GetInt("a@b"));

        // A null key is the empty key; texts of any kind survive.
        PlayerPrefs.SetString(null, "empty key");
        Assert.AreEqual("empty key", PlayerPrefs.GetString(""));
        const string odd = "line\nbreak \"quoted\" \u00e9\u4e2d\ud83d\ude00";
        PlayerPrefs.SetString(odd, odd);
        Assert.AreEqual(odd, PlayerPrefs.GetString(odd));
        PlayerPrefs.SetString("null value", null);
        Assert.AreEqual("", PlayerPrefs.GetString("null value", "default"));
    }

    [Test]
    public void DeletingKeys()
    {
        PlayerPrefs.SetInt("one", 1);
        PlayerPrefs.SetInt("two", 2);
        PlayerPrefs.DeleteKey("one");
        Assert.IsFalse(PlayerPrefs.HasKey("one"));
        Assert.IsTrue(PlayerPrefs.HasKey("two"));
        PlayerPrefs.Save();
        PlayerPrefs.DeleteAll();
        Assert.IsFalse(PlayerPrefs.HasKey("two"));
    }
}
