// The game's growable object list, in insertion order.
using System.Collections;

public class ListWrapper : IEnumerable
{
    readonly ArrayList items = new ArrayList();

    public void AddElement(object element)
    {
        items.Add(element);
    }

    public int Size()
    {
        return items.Count;
    }

    public object ElementAt(int index)
    {
        return items[index];
    }

    public void RemoveElementAt(int index)
    {
        items.RemoveAt(index);
    }

    public void RemoveElement(object element)
    {
        items.Remove(element);
    }

    public void SetElementAt(object element, int index)
    {
        items[index] = element;
    }

    public void RemoveAllElements()
    {
        items.Clear();
    }

    // The first element of type T that passes the test; null when none does.
    public T First<T>(System.Func<T, bool> test) where T : class
    {
        foreach (object item in items)
        {
            var element = item as T;
            if (element != null && test(element))
                return element;
        }
        return null;
    }

    // The elements as they are now, for a pass that may change the list.
    public object[] ToArray()
    {
        return items.ToArray();
    }

    public IEnumerator GetEnumerator()
    {
        return items.GetEnumerator();
    }
}
