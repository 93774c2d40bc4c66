using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Compute buffers on a device without compute: they exist, move whole
// elements only, and free their native record once.
[TestFixture]
public class ComputeTests
{
    [Test]
    public void BuffersReleaseOnce()
    {
        ComputeBuffer buffer = new ComputeBuffer(8, 12);
        Assert.AreEqual(8, buffer.count);
        Assert.AreEqual(12, buffer.stride);
        buffer.SetData(new Vector3[10]);
        buffer.GetData(new Vector3[10]);
        buffer.SetData(new byte[5]);
        buffer.Release();
        buffer.Release();
        NullReferenceException e = Assert.Throws<NullReferenceException>(() => { int c = buffer.count; });
        Assert.AreEqual("GetRef", e.Message);
        Assert.Throws<NullReferenceException>(() => buffer.SetData(new Vector3[1]));
    }

    [Test]
    public void BadBuffersAndArguments()
    {
        Assert.Throws<ArgumentException>(() => new ComputeBuffer(0, 4));
        Assert.Throws<ArgumentException>(() => new ComputeBuffer(4, -1));
        using (ComputeBuffer buffer = new ComputeBuffer(4, 4))
        {
            ComputeBuffer.CopyCount(null, buffer, 0);
            ComputeBuffer.CopyCount(buffer, null, 0);
            Assert.Throws<NullReferenceException>(() => buffer.SetData(null));
        }
        Assert.Throws<NullReferenceException>(() => Graphics.SetRandomWriteTarget(0, (ComputeBuffer)null));
        Graphics.DrawProceduralIndirect(MeshTopology.Triangles, null);
    }
    // Whole elements, bounded by the array and by the buffer.
    [Test]
    public void SetDataCopiesTheArraysBytesUpToTheBuffersSize()
    {
        using (ComputeBuffer buffer = new ComputeBuffer(4, 16))
        {
            Vector4[] three = { new Vector4(1, 2, 3, 4), new Vector4(5, 6, 7, 8), new Vector4(9, 10, 11, 12) };
            buffer.SetData(three);
            float[] back = new float[16];
            buffer.GetData(back);
            for (int i = 0; i < 16; ++i)
                Assert.AreEqual(i < 12 ? i + 1 : 0, back[i], "float " + i);
        }
        using (ComputeBuffer small = new ComputeBuffer(2, 16))
        {
            Vector4[] many = new Vector4[5];
            for (int i = 0; i < many.Length; ++i)
                many[i] = new Vector4(i, i, i, i);
            small.SetData(many);
            Vector4[] back = new Vector4[5];
            back[2] = new Vector4(-1, -1, -1, -1);
            small.GetData(back);
            Assert.AreEqual(new Vector4(1, 1, 1, 1), back[1]);
            Assert.AreEqual(new Vector4(-1, -1, -1, -1), back[2], "nothing past the buffer's 32 bytes");
        }
    }

    static int MakeAndDropBuffer()
    {
        ComputeBuffer dropped = new ComputeBuffer(2, 4);
        return dropped.count;
    }

    [Test]
    public void FinalizersQueueTheirReleaseAndFreeOnce()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
        TestHost.RunFrames(1);
        int live = TestObjects.LiveManagedRecords();

        ComputeBuffer released = new ComputeBuffer(3, 16);
        Assert.AreEqual(live + 1, TestObjects.LiveManagedRecords());
        released.Release();
        Assert.AreEqual(live, TestObjects.LiveManagedRecords(), "freed at once on the main thread");
        // The finalizer after a release finds no buffer.
        typeof(ComputeBuffer).GetMethod("Finalize", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic)
            .Invoke(released, null);
        Assert.AreEqual(live, TestObjects.LiveManagedRecords());
        Assert.AreEqual(0, TestObjects.QueuedManagedRecordReleases());

        // One never released: its finalizer queues the release for the next frame.
        Assert.AreEqual(2, MakeAndDropBuffer());
        GC.Collect();
        GC.WaitForPendingFinalizers();
        Assert.AreEqual(1, TestObjects.QueuedManagedRecordReleases());
        Assert.AreEqual(live + 1, TestObjects.LiveManagedRecords());
        TestHost.RunFrames(1);
        Assert.AreEqual(0, TestObjects.QueuedManagedRecordReleases());
        Assert.AreEqual(live, TestObjects.LiveManagedRecords());
    }
}
