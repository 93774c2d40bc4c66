using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace KavraEngine
{
    // The fields of an HTTP form, sent as a URL-encoded body or, once a binary
    // field is added, as multipart form data.
    public class WWWRequestForm
    {
        List<byte[]> formData;
        List<string> fieldNames;
        List<string> fileNames;
        List<string> types;
        byte[] boundary;
        bool containsFiles;

        static readonly byte[] PngSignature = { 0x89, (byte)'P', (byte)'N', (byte)'G', 0x0D, 0x0A, 0x1A, 0x0A };

        public WWWRequestForm()
        {
            formData = new List<byte[]>();
            fieldNames = new List<string>();
            fileNames = new List<string>();
            types = new List<string>();
            boundary = NewBoundary();
        }

        static byte[] NewBoundary()
        {
            byte[] result = new byte[40];
            for (int i = 0; i < result.Length; i++)
            {
                int value = Random.RandomRangeInt(48, 110);
                if (value > 57)
                    value += 7;
                if (value >= 91)
                    value += 6;
                result[i] = (byte)value;
            }
            return result;
        }

        public void AddField(string fieldName, string value) { AddField(fieldName, value, Encoding.UTF8); }

        public void AddField(string fieldName, string value, Encoding e)
        {
            if (fieldName == null)
                throw new ArgumentNullException("fieldName");
            if (e == null)
                throw new ArgumentNullException("e");
            Add(fieldName, null, e.GetBytes(value), "text/plain; charset=\"" + e.WebName + "\"");
        }

        public void AddField(string fieldName, int i) { AddField(fieldName, i.ToString()); }

        public void AddBinaryData(string fieldName, byte[] contents) { AddBinaryData(fieldName, contents, null, null); }
        public void AddBinaryData(string fieldName, byte[] contents, string fileName) { AddBinaryData(fieldName, contents, fileName, null); }

        public void AddBinaryData(string fieldName, byte[] contents, string fileName, string mimeType)
        {
            if (fieldName == null)
                throw new ArgumentNullException("fieldName");
            if (contents == null)
                throw new ArgumentNullException("contents");
            // The media type is written into a header line as it stands.
            if (mimeType != null && HasUnsafeCharacter(mimeType))
                throw new ArgumentException("The media type must not contain quotes, backslashes or line breaks.", "mimeType");
            containsFiles = true;
            bool png = contents.Length > 8 && StartsWith(contents, PngSignature);
            if (fileName == null)
                fileName = fieldName + (png ? ".png" : ".dat");
            if (mimeType == null)
                mimeType = png ? "image/png" : "application/octet-stream";
            Add(fieldName, fileName, contents, mimeType);
        }

        void Add(string fieldName, string fileName, byte[] contents, string mimeType)
        {
            fieldNames.Add(fieldName);
            fileNames.Add(fileName);
            formData.Add(contents);
            types.Add(mimeType);
            // The closing delimiter must not occur inside any part.
            while (Contains(contents, boundary) || AnyFieldContainsBoundary())
                boundary = NewBoundary();
        }

        bool AnyFieldContainsBoundary()
        {
            foreach (byte[] data in formData)
                if (Contains(data, boundary))
                    return true;
            return false;
        }

        static bool StartsWith(byte[] data, byte[] prefix)
        {
            for (int i = 0; i < prefix.Length; i++)
                if (data[i] != prefix[i])
                    return false;
            return true;
        }

        static bool Contains(byte[] data, byte[] pattern)
        {
            for (int at = 0; at + pattern.Length <= data.Length; at++)
            {
                int i = 0;
                while (i < pattern.Length && data[at + i] == pattern[i])
                    i++;
                if (i == pattern.Length)
                    return true;
            }
            return false;
        }

        static bool HasUnsafeCharacter(string text)
        {
            return text.IndexOfAny(new[] { '"', '\\', '\r', '\n' }) >= 0;
        }

        public Hashtable headers
        {
            get
            {
                Hashtable table = new Hashtable();
                if (containsFiles)
                    table["Content-Type"] = "multipart/form-data; boundary=\"" + Encoding.UTF8.GetString(boundary, 0, boundary.Length) + "\"";
                else
                    table["Content-Type"] = "application/x-www-form-urlencoded";
                return table;
            }
        }

        public byte[] data
        {
            get
            {
                Encoding ascii = WWW.DefaultEncoding;
                using (MemoryStream body = new MemoryStream(1024))
                {
                    if (containsFiles)
                    {
                        byte[] dashes = ascii.GetBytes("--");
                        byte[] crlf = ascii.GetBytes("\r\n");
                        byte[] contentType = ascii.GetBytes("Content-Type: ");
                        byte[] disposition = ascii.GetBytes("Content-disposition: form-data; name=\"");
                        byte[] fileNameOpening = ascii.GetBytes("; filename=\"");
                        byte[] quote = ascii.GetBytes("\"");
                        for (int i = 0; i < formData.Count; i++)
                        {
                            Write(body, crlf);
                            Write(body, dashes);
                            Write(body, boundary);
                            Write(body, crlf);
                            Write(body, contentType);
                            Write(body, Encoding.UTF8.GetBytes(types[i]));
                            Write(body, crlf);
                            Write(body, disposition);
                            Write(body, Encoding.UTF8.GetBytes(HeaderSafe(fieldNames[i])));
                            Write(body, quote);
                            if (fileNames[i] != null)
                            {
                                Write(body, fileNameOpening);
                                Write(body, Encoding.UTF8.GetBytes(HeaderSafe(fileNames[i])));
                                Write(body, quote);
                            }
                            Write(body, crlf);
                            Write(body, crlf);
                            Write(body, formData[i]);
                        }
                        Write(body, crlf);
                        Write(body, dashes);
                        Write(body, boundary);
                        Write(body, dashes);
                        Write(body, crlf);
                    }
                    else
                    {
                        byte[] ampersand = ascii.GetBytes("&");
                        byte[] equals = ascii.GetBytes("=");
                        for (int i = 0; i < formData.Count; i++)
                        {
                            if (i > 0)
                                Write(body, ampersand);
                            Write(body, WWWTextCodec.UrlEncode(Encoding.UTF8.GetBytes(fieldNames[i])));
                            Write(body, equals);
                            Write(body, WWWTextCodec.UrlEncode(formData[i]));
                        }
                    }
                    return body.ToArray();
                }
            }
        }

        // A name that is not plain printable ASCII, that could open an encoded
        // word, or that could close the quoted parameter goes as an RFC 2047
        // encoded word.
        static string HeaderSafe(string name)
        {
            if (!WWWTextCodec.SevenBitClean(name) || name.Contains("=?") || HasUnsafeCharacter(name))
                return "=?utf-8?Q?" + WWWTextCodec.QPEncode(name, Encoding.UTF8) + "?=";
            return name;
        }

        static void Write(MemoryStream stream, byte[] bytes) { stream.Write(bytes, 0, bytes.Length); }
    }

    // Percent-encoding and quoted-printable encoding of bytes.
    public class WWWTextCodec
    {
        static byte[] ucHexChars = WWW.DefaultEncoding.GetBytes("0123456789ABCDEF");
        static byte[] lcHexChars = WWW.DefaultEncoding.GetBytes("0123456789abcdef");
        static byte urlEscapeChar = (byte)'%';
        static byte urlSpace = (byte)'+';
        // Includes % + & = # ? " < > so that an escaped value cannot start a
        // new field or end a quoted one.
        static byte[] urlForbidden = WWW.DefaultEncoding.GetBytes("%+&=#?\"<>'(),;/:@[]\\^{}|`");
        static byte qpEscapeChar = (byte)'=';
        static byte qpSpace = (byte)'_';
        static byte[] qpForbidden = WWW.DefaultEncoding.GetBytes("=_?\"\\()<>");

        WWWTextCodec() {}

        public static byte[] ByteToHex(byte b, byte[] hexChars)
        {
            return new[] { hexChars[b >> 4], hexChars[b & 15] };
        }

        public static byte HexToByte(byte[] b, int offset)
        {
            int value = 0;
            for (int i = offset; i < offset + 2; i++)
            {
                int c = b[i];
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else if (c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else
                    return (byte)'?';
                value = value * 16 + digit;
            }
            return (byte)value;
        }

        public static bool ContainsByte(byte[] set, byte b)
        {
            return Array.IndexOf(set, b) >= 0;
        }

        public static byte[] Encode(byte[] input, byte escapeChar, byte space, byte[] forbidden, bool uppercase)
        {
            using (MemoryStream output = new MemoryStream(input.Length * 2))
            {
                byte[] table = uppercase ? ucHexChars : lcHexChars;
                foreach (byte b in input)
                {
                    if (b == 32)
                        output.WriteByte(space);
                    else if (b < 32 || b > 126 || ContainsByte(forbidden, b))
                    {
                        output.WriteByte(escapeChar);
                        output.Write(ByteToHex(b, table), 0, 2);
                    }
                    else
                        output.WriteByte(b);
                }
                return output.ToArray();
            }
        }

        public static byte[] Decode(byte[] input, byte escapeChar, byte space)
        {
            using (MemoryStream output = new MemoryStream(input.Length))
            {
                for (int i = 0; i < input.Length; i++)
                {
                    if (input[i] == space)
                        output.WriteByte(32);
                    else if (input[i] == escapeChar && i + 2 < input.Length)
                    {
                        output.WriteByte(HexToByte(input, i + 1));
                        i += 2;
                    }
                    else
                        output.WriteByte(input[i]);
                }
                return output.ToArray();
            }
        }

        public static string UrlEncode(string toEncode) { return UrlEncode(toEncode, Encoding.UTF8); }
        public static string UrlEncode(string toEncode, Encoding e)
        {
            return WWW.DefaultEncoding.GetString(UrlEncode(e.GetBytes(toEncode)));
        }
        public static byte[] UrlEncode(byte[] toEncode) { return Encode(toEncode, urlEscapeChar, urlSpace, urlForbidden, false); }

        public static string QPEncode(string toEncode) { return QPEncode(toEncode, Encoding.UTF8); }
        public static string QPEncode(string toEncode, Encoding e)
        {
            return WWW.DefaultEncoding.GetString(QPEncode(e.GetBytes(toEncode)));
        }
        public static byte[] QPEncode(byte[] toEncode) { return Encode(toEncode, qpEscapeChar, qpSpace, qpForbidden, true); }

        public static string UrlDecode(string toDecode) { return UrlDecode(toDecode, Encoding.UTF8); }
        public static string UrlDecode(string toDecode, Encoding e)
        {
            return e.GetString(UrlDecode(WWW.DefaultEncoding.GetBytes(toDecode)));
        }
        public static byte[] UrlDecode(byte[] toDecode) { return Decode(toDecode, urlEscapeChar, urlSpace); }

        public static string QPDecode(string toDecode) { return QPDecode(toDecode, Encoding.UTF8); }
        public static string QPDecode(string toDecode, Encoding e)
        {
            return e.GetString(QPDecode(WWW.DefaultEncoding.GetBytes(toDecode)));
        }
        public static byte[] QPDecode(byte[] toDecode) { return Decode(toDecode, qpEscapeChar, qpSpace); }

        public static bool SevenBitClean(string s) { return SevenBitClean(s, Encoding.UTF8); }
        public static bool SevenBitClean(string s, Encoding e) { return SevenBitClean(e.GetBytes(s)); }
        public static bool SevenBitClean(byte[] input)
        {
            foreach (byte b in input)
                if (b < 32 || b > 126)
                    return false;
            return true;
        }
    }
}
