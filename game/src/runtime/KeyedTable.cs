// A hash table keyed by any object; a key holds one value at most.
using System.Collections;

public class KeyedTable
{
    public Hashtable table = new Hashtable();

    public object Get(object key)
    {
        return table[key];
    }

    public void Put(object key, object value)
    {
        table.Remove(key);
        table.Add(key, value);
    }

    public void Remove(object key)
    {
        table.Remove(key);
    }

    public void Clear()
    {
        table.Clear();
    }

    public int Count
    {
        get { return table.Count; }
    }

    public IDictionaryEnumerator Entries()
    {
        return table.GetEnumerator();
    }
}
