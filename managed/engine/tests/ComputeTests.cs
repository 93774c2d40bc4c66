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
