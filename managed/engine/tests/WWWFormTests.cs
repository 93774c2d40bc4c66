using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// Request bodies, escaping and response header parsing: no network.
[TestFixture]
public class WWWFormTests
{
    static string Ascii(byte[] bytes) { return Encoding.ASCII.GetString(bytes); }

    static byte[] Bytes(params int[] values)
    {
        byte[] result = new byte[values.Length];
        for (int i = 0; i < values.Length; i++)
            result[i] = (byte)values[i];
        return result;
    }

    static readonly byte[] Png8 = Bytes(0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A);

    [Test]
    public void TextFieldsMakeAUrlEncodedBody()
    {
        var form = new WWWRequestForm();
        form.AddField("a", 1);
        form.AddField("b", "x y");
        Assert.AreEqual("a=1&b=x+y", Ascii(form.data));
        Assert.AreEqual("application/x-www-form-urlencoded", form.headers["Content-Type"]);

        // A value cannot start another field or end a quoted one.
        form = new WWWRequestForm();
        form.AddField("k&x=1", "v%&=#?\"<>+");
        Assert.AreEqual("k%26x%3d1=v%25%26%3d%23%3f%22%3c%3e%2b", Ascii(form.data));
    }

    [Test]
    public void CodecEdges()
    {
        var cases = new[] {
            new { input = Bytes(0x7F), url = "%7f", qp = "=7F" },
            new { input = Bytes(' '), url = "+", qp = "_" },
            new { input = Bytes('a', '~', 0xC3, 0xA9), url = "a~%c3%a9", qp = "a~=C3=A9" },
            new { input = Bytes('=', '_', '?', '\r', '\n'), url = "%3d_%3f%0d%0a", qp = "=3D=5F=3F=0D=0A" },
        };
        foreach (var c in cases)
        {
            Assert.AreEqual(c.url, Ascii(WWWTextCodec.UrlEncode(c.input)), c.url);
            Assert.AreEqual(c.qp, Ascii(WWWTextCodec.QPEncode(c.input)), c.qp);
            CollectionAssert.AreEqual(c.input, WWWTextCodec.UrlDecode(WWWTextCodec.UrlEncode(c.input)), c.url);
            CollectionAssert.AreEqual(c.input, WWWTextCodec.QPDecode(WWWTextCodec.QPEncode(c.input)), c.qp);
        }
        // A truncated escape is copied; a bad digit gives '?'.
        Assert.AreEqual("%4", WWWTextCodec.UrlDecode("%4"));
        Assert.AreEqual("?", WWWTextCodec.UrlDecode("%zz"));
        Assert.AreEqual("a b", WWWTextCodec.UrlDecode("a+b"));
        Assert.AreEqual("é", WWWTextCodec.UrlDecode("%C3%a9"));
        Assert.IsTrue(WWWTextCodec.SevenBitClean("plain ~"));
        Assert.IsFalse(WWWTextCodec.SevenBitClean("tab\t"));
        Assert.IsFalse(WWWTextCodec.SevenBitClean("é"));
    }

    [Test]
    public void UrlEscapeAndUnescape()
    {
        Assert.IsNull(WWW.UrlEscape(null));
        Assert.AreEqual("", WWW.UrlEscape(""));
        Assert.IsNull(WWW.UrlEscape("x", null));
        Assert.AreEqual("a+b%26c", WWW.UrlEscape("a b&c"));
        Assert.AreEqual("%e9", WWW.UrlEscape("é", Encoding.GetEncoding("ISO-8859-1")));
        Assert.IsNull(WWW.UrlUnescape(null));
        string plain = "no escapes here";
        Assert.AreSame(plain, WWW.UrlUnescape(plain));
        Assert.AreEqual("a b&c", WWW.UrlUnescape("a+b%26c"));
    }

    [Test]
    public void PngIsRecognisedOnlyWithDataAfterTheSignature()
    {
        byte[] nine = new byte[9];
        Array.Copy(Png8, nine, 8);
        var form = new WWWRequestForm();
        form.AddBinaryData("pic", nine);
        string body = Ascii(form.data);
        StringAssert.Contains("Content-Type: image/png\r\n", body);
        StringAssert.Contains("name=\"pic\"; filename=\"pic.png\"", body);

        form = new WWWRequestForm();
        form.AddBinaryData("pic", (byte[])Png8.Clone());
        body = Ascii(form.data);
        StringAssert.Contains("Content-Type: application/octet-stream\r\n", body);
        StringAssert.Contains("filename=\"pic.dat\"", body);
    }

    [Test]
    public void MultipartFraming()
    {
        var form = new WWWRequestForm();
        form.AddField("name", "value");
        form.AddBinaryData("file", Bytes(1, 2, 3), "f.bin", "application/x-test");
        string contentType = (string)form.headers["Content-Type"];
        StringAssert.IsMatch("^multipart/form-data; boundary=\"[0-9A-Za-z]{40}\"$", contentType);
        string boundary = contentType.Substring(contentType.IndexOf('"') + 1, 40);

        string body = Encoding.UTF8.GetString(form.data);
        string expected =
            "\r\n--" + boundary + "\r\n" +
            "Content-Type: text/plain; charset=\"utf-8\"\r\n" +
            "Content-disposition: form-data; name=\"name\"\r\n\r\nvalue" +
            "\r\n--" + boundary + "\r\n" +
            "Content-Type: application/x-test\r\n" +
            "Content-disposition: form-data; name=\"file\"; filename=\"f.bin\"\r\n\r\n\u0001\u0002\u0003" +
            "\r\n--" + boundary + "--\r\n";
        Assert.AreEqual(expected, body);
    }

    [Test]
    public void UncleanNamesBecomeEncodedWordsAndUnsafeMediaTypesAreRefused()
    {
        var cases = new[] {
            new { name = "plain", sent = "name=\"plain\"" },
            new { name = "é", sent = "name=\"=?utf-8?Q?=C3=A9?=\"" },
            new { name = "a=?b", sent = "name=\"=?utf-8?Q?a=3D=3Fb?=\"" },
            new { name = "x\"; filename=\"evil", sent = "name=\"=?utf-8?Q?x=22;_filename=3D=22evil?=\"" },
            new { name = "a\\b", sent = "name=\"=?utf-8?Q?a=5Cb?=\"" },
            new { name = "a\r\nX-Injected: 1", sent = "name=\"=?utf-8?Q?a=0D=0AX-Injected:_1?=\"" },
        };
        foreach (var c in cases)
        {
            var form = new WWWRequestForm();
            form.AddBinaryData(c.name, Bytes(1), "f");
            StringAssert.Contains(c.sent, Encoding.UTF8.GetString(form.data), c.name);
        }

        var refused = new WWWRequestForm();
        foreach (string mediaType in new[] { "text/plain\r\nX-Injected: 1", "a\"b", "a\\b", "a\nb" })
            Assert.Throws<ArgumentException>(() => refused.AddBinaryData("f", Bytes(1), "f", mediaType), mediaType);
        Assert.AreEqual("application/x-www-form-urlencoded", refused.headers["Content-Type"]);
    }

    [Test]
    public void ABoundaryFoundInTheDataIsReplaced()
    {
        var form = new WWWRequestForm();
        form.AddBinaryData("first", Bytes(1));
        string contentType = (string)form.headers["Content-Type"];
        byte[] boundary = Encoding.ASCII.GetBytes(contentType.Substring(contentType.IndexOf('"') + 1, 40));
        byte[] hostile = new byte[boundary.Length + 4];
        Array.Copy(boundary, 0, hostile, 2, boundary.Length);
        form.AddBinaryData("second", hostile);

        string newType = (string)form.headers["Content-Type"];
        string newBoundary = newType.Substring(newType.IndexOf('"') + 1, 40);
        Assert.AreNotEqual(Encoding.ASCII.GetString(boundary), newBoundary);
        string body = Encoding.ASCII.GetString(form.data);
        StringAssert.EndsWith("\r\n--" + newBoundary + "--\r\n", body);
        Assert.AreEqual(3, body.Split(new[] { "--" + newBoundary }, StringSplitOptions.None).Length - 1);
    }

    static Dictionary<string, string> Parse(string text)
    {
        try
        {
            return (Dictionary<string, string>)typeof(WWW).GetMethod("ParseResponseHeaders", BindingFlags.Static | BindingFlags.NonPublic)
                .Invoke(null, new object[] { text });
        }
        catch (TargetInvocationException e)
        {
            throw e.InnerException;
        }
    }

    [Test]
    public void ResponseHeaderParsing()
    {
        var headers = Parse("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset='ISO-8859-1'; x=1\r\nbare:colon\r\nno colon\r\nx-a: 1\r\nX-A: 2\r\n");
        Assert.AreEqual("HTTP/1.1 200 OK", headers["STATUS"]);
        Assert.AreEqual("text/plain; charset='ISO-8859-1'; x=1", headers["CONTENT-TYPE"]);
        Assert.AreEqual("2", headers["X-A"]);
        Assert.AreEqual(3, headers.Count);
        Assert.Throws<ArgumentException>(() => Parse(null));
    }

    [Test]
    public void HeaderTablesFlattenInEnumerationOrder()
    {
        MethodInfo flatten = typeof(WWW).GetMethod("FlattenTableHeaders", BindingFlags.Static | BindingFlags.NonPublic);
        var table = new Hashtable { { "A", 1 }, { "B", "two" } };
        string[] flat = (string[])flatten.Invoke(null, new object[] { table });
        Assert.AreEqual(4, flat.Length);
        var pairs = new Dictionary<string, string> { { flat[0], flat[1] }, { flat[2], flat[3] } };
        Assert.AreEqual("1", pairs["A"]);
        Assert.AreEqual("two", pairs["B"]);
        Assert.IsNull(flatten.Invoke(null, new object[] { null }));
    }

    [Test]
    public void BoundaryCharacters()
    {
        for (int i = 0; i < 20; i++)
        {
            var form = new WWWRequestForm();
            form.AddBinaryData("f", Bytes(1));
            StringAssert.IsMatch("boundary=\"[0-9A-Za-z]{40}\"$", (string)form.headers["Content-Type"]);
        }
    }
}
