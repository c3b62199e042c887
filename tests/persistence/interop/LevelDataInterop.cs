// The save record as the game's C# scripts declared it, read and written with
// the .NET binary serialiser under mono, to check our codec against it.
//
//   check DIR      for every DIR/NAME.ours.dat (written by our writer) with its
//                  expected dump DIR/NAME.txt: deserialise it, compare the dump,
//                  and serialise it again (layer names interned, so that equal
//                  names share one string) to DIR/NAME.net.dat. Also writes
//                  DIR/fresh.net.dat from `new MyLevelData(3, 2, 1, 1, 1)`.
//                  Exit code 1 if any dump differs.
//   golden FILE    writes the small record of the golden fixture.
//   bench N REPS   prints the microseconds to write and to read a record of N
//                  items with the .NET serialiser, best of REPS runs.
//   serve N REPS   for every line read from standard input, writes and reads
//                  a record of N items REPS times and prints the median
//                  microseconds of a write and of a read and the size (so
//                  that a benchmark can take turns with it).
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class MyLevelData {
    public float[] arrayOfPositionsX;
    public float[] arrayOfPositionsY;
    public float[] arrayOfPositionsZ;
    public float[] arrayOfLocalScaleX;
    public int[] arrayOfBaseSortingOrder;
    public string[] arrayOfSortingLayerName;
    public bool[] arrayOfIsAllowToDrag;
    public bool[] arrayOfActiveStatus;
    public int[] arrayOfGeneratorObjectUsed;
    public bool[] arrayOfSwitcherObjectsUsed;
    public int[] arrayOfStateChangerObjectsUsed;
    public serializationInfo[] arrayOfStructure;
    public float CameraX;

    public MyLevelData(int size, int allObjectSize, int generatorSize, int switcherSize, int StateChangerSize) {
        arrayOfPositionsX = new float[size];
        arrayOfPositionsY = new float[size];
        arrayOfPositionsZ = new float[size];
        arrayOfLocalScaleX = new float[size];
        arrayOfBaseSortingOrder = new int[size];
        arrayOfSortingLayerName = new string[size];
        arrayOfIsAllowToDrag = new bool[size];
        arrayOfActiveStatus = new bool[size];
        arrayOfGeneratorObjectUsed = new int[generatorSize];
        arrayOfSwitcherObjectsUsed = new bool[switcherSize];
        arrayOfStateChangerObjectsUsed = new int[StateChangerSize];
        arrayOfStructure = new serializationInfo[allObjectSize];
        CameraX = 0;
    }
}

[Serializable]
public struct serializationInfo {
    public int childIndex;
    public int parentIndex;
}

// Our files name their own library; bind the record's classes whatever it is.
class AnyLibraryBinder : SerializationBinder {
    public override Type BindToType(string assemblyName, string typeName) {
        if (typeName == "MyLevelData") return typeof(MyLevelData);
        if (typeName == "serializationInfo") return typeof(serializationInfo);
        if (typeName == "serializationInfo[]") return typeof(serializationInfo[]);
        return null;
    }
}

static class Interop {
    static string Floats(float[] a) {
        return string.Join(",", a.Select(f => BitConverter.ToUInt32(BitConverter.GetBytes(f), 0).ToString("x8")));
    }
    static string Ints(int[] a) { return string.Join(",", a.Select(i => i.ToString())); }
    static string Bools(bool[] a) { return string.Join(",", a.Select(b => b ? "1" : "0")); }
    static string Text(string s) {
        if (s == null) return "~";
        return "'" + string.Concat(Encoding.UTF8.GetBytes(s).Select(b => b.ToString("x2")));
    }

    // One line per member: name=elements, floats as their bits.
    static string Dump(MyLevelData d) {
        var sb = new StringBuilder();
        sb.Append("arrayOfPositionsX=").Append(Floats(d.arrayOfPositionsX)).Append('\n');
        sb.Append("arrayOfPositionsY=").Append(Floats(d.arrayOfPositionsY)).Append('\n');
        sb.Append("arrayOfPositionsZ=").Append(Floats(d.arrayOfPositionsZ)).Append('\n');
        sb.Append("arrayOfLocalScaleX=").Append(Floats(d.arrayOfLocalScaleX)).Append('\n');
        sb.Append("arrayOfBaseSortingOrder=").Append(Ints(d.arrayOfBaseSortingOrder)).Append('\n');
        sb.Append("arrayOfSortingLayerName=").Append(string.Join(",", d.arrayOfSortingLayerName.Select(Text))).Append('\n');
        sb.Append("arrayOfIsAllowToDrag=").Append(Bools(d.arrayOfIsAllowToDrag)).Append('\n');
        sb.Append("arrayOfActiveStatus=").Append(Bools(d.arrayOfActiveStatus)).Append('\n');
        sb.Append("arrayOfGeneratorObjectUsed=").Append(Ints(d.arrayOfGeneratorObjectUsed)).Append('\n');
        sb.Append("arrayOfSwitcherObjectsUsed=").Append(Bools(d.arrayOfSwitcherObjectsUsed)).Append('\n');
        sb.Append("arrayOfStateChangerObjectsUsed=").Append(Ints(d.arrayOfStateChangerObjectsUsed)).Append('\n');
        sb.Append("arrayOfStructure=")
            .Append(string.Join(",", d.arrayOfStructure.Select(s => s.childIndex + "/" + s.parentIndex))).Append('\n');
        sb.Append("CameraX=").Append(Floats(new[] { d.CameraX })).Append('\n');
        return sb.ToString();
    }

    static MyLevelData Read(byte[] bytes) {
        var f = new BinaryFormatter();
        f.Binder = new AnyLibraryBinder();
        using (var s = new MemoryStream(bytes)) return (MyLevelData)f.Deserialize(s);
    }

    static byte[] Write(MyLevelData d) {
        using (var s = new MemoryStream()) {
            new BinaryFormatter().Serialize(s, d);
            return s.ToArray();
        }
    }

    static int Check(string dir) {
        int failures = 0;
        foreach (var path in Directory.GetFiles(dir, "*.ours.dat").OrderBy(p => p)) {
            string name = Path.GetFileName(path);
            name = name.Substring(0, name.Length - ".ours.dat".Length);
            string expected = File.ReadAllText(Path.Combine(dir, name + ".txt"));
            MyLevelData d;
            try {
                d = Read(File.ReadAllBytes(path));
            } catch (Exception e) {
                Console.WriteLine(name + ": the .NET serialiser cannot read our file: " + e);
                failures++;
                continue;
            }
            string got = Dump(d);
            if (got != expected) {
                Console.WriteLine(name + ": read values differ.\n--- expected\n" + expected + "--- got\n" + got);
                failures++;
            }
            for (int i = 0; i < d.arrayOfSortingLayerName.Length; i++)
                if (d.arrayOfSortingLayerName[i] != null) d.arrayOfSortingLayerName[i] = string.Intern(d.arrayOfSortingLayerName[i]);
            File.WriteAllBytes(Path.Combine(dir, name + ".net.dat"), Write(d));
            Console.WriteLine(name + ": ok");
        }
        File.WriteAllBytes(Path.Combine(dir, "fresh.net.dat"), Write(new MyLevelData(3, 2, 1, 1, 1)));
        return failures == 0 ? 0 : 1;
    }

    static MyLevelData Golden() {
        var d = new MyLevelData(3, 3, 2, 1, 1);
        d.arrayOfPositionsX = new[] { 1.5f, -0.0f, -2.25f };
        d.arrayOfPositionsY = new[] { 0.5f, 100.0f, -3.0f };
        d.arrayOfPositionsZ = new[] { 0.0f, 1.0f, 2.0f };
        d.arrayOfLocalScaleX = new[] { 1.0f, 0.75f, 1.25f };
        d.arrayOfBaseSortingOrder = new[] { 35, -1, int.MaxValue };
        d.arrayOfSortingLayerName = new[] { "Default", "Default", null };
        d.arrayOfIsAllowToDrag = new[] { true, false, true };
        d.arrayOfActiveStatus = new[] { true, true, false };
        d.arrayOfGeneratorObjectUsed = new[] { 3, 0 };
        d.arrayOfSwitcherObjectsUsed = new[] { true };
        d.arrayOfStateChangerObjectsUsed = new[] { 2 };
        d.arrayOfStructure[0] = new serializationInfo { childIndex = 0, parentIndex = -1 };
        d.arrayOfStructure[1] = new serializationInfo { childIndex = 1, parentIndex = 0 };
        d.arrayOfStructure[2] = new serializationInfo { childIndex = 2, parentIndex = 0 };
        d.CameraX = 4.5f;
        return d;
    }

    static MyLevelData Items(int n) {
        var d = new MyLevelData(n, n, n, n, n);
        string[] layers = { "Default", "Drag_Layer", "Character_Layer" };
        for (int i = 0; i < n; i++) {
            d.arrayOfPositionsX[i] = i * 0.25f;
            d.arrayOfPositionsY[i] = -i * 0.5f;
            d.arrayOfPositionsZ[i] = 0;
            d.arrayOfLocalScaleX[i] = 1 + i % 7 * 0.1f;
            d.arrayOfBaseSortingOrder[i] = i * 35;
            d.arrayOfSortingLayerName[i] = layers[i % 3];
            d.arrayOfIsAllowToDrag[i] = i % 2 == 0;
            d.arrayOfActiveStatus[i] = i % 5 != 0;
            d.arrayOfGeneratorObjectUsed[i] = i % 4;
            d.arrayOfSwitcherObjectsUsed[i] = i % 3 == 0;
            d.arrayOfStateChangerObjectsUsed[i] = i % 6;
            d.arrayOfStructure[i] = new serializationInfo { childIndex = i, parentIndex = i / 2 - 1 };
        }
        d.CameraX = 12.5f;
        return d;
    }

    static int Bench(int n, int reps) {
        var d = Items(n);
        byte[] bytes = Write(d);
        Read(bytes);  // warm up the JIT and the serialiser's caches
        double bestWrite = double.MaxValue, bestRead = double.MaxValue;
        for (int r = 0; r < reps; r++) {
            var sw = Stopwatch.StartNew();
            bytes = Write(d);
            bestWrite = Math.Min(bestWrite, sw.Elapsed.TotalMilliseconds * 1000);
            sw.Restart();
            Read(bytes);
            bestRead = Math.Min(bestRead, sw.Elapsed.TotalMilliseconds * 1000);
        }
        Console.WriteLine(bestWrite.ToString("F1", System.Globalization.CultureInfo.InvariantCulture) + " " +
                          bestRead.ToString("F1", System.Globalization.CultureInfo.InvariantCulture) + " " + bytes.Length);
        return 0;
    }

    static double Median(List<double> v) {
        v.Sort();
        int n = v.Count;
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    static int Serve(int n, int reps) {
        var d = Items(n);
        byte[] bytes = Write(d);
        Read(bytes);  // warm up the JIT and the serialiser's caches
        var inv = System.Globalization.CultureInfo.InvariantCulture;
        while (Console.ReadLine() != null) {
            var writes = new List<double>();
            var reads = new List<double>();
            for (int r = 0; r < reps; r++) {
                var sw = Stopwatch.StartNew();
                bytes = Write(d);
                writes.Add(sw.Elapsed.TotalMilliseconds * 1000);
                sw.Restart();
                Read(bytes);
                reads.Add(sw.Elapsed.TotalMilliseconds * 1000);
            }
            Console.WriteLine(Median(writes).ToString("F2", inv) + " " + Median(reads).ToString("F2", inv) + " " +
                              bytes.Length);
            Console.Out.Flush();
        }
        return 0;
    }

    static int Main(string[] args) {
        if (args.Length == 2 && args[0] == "check") return Check(args[1]);
        if (args.Length == 2 && args[0] == "golden") {
            File.WriteAllBytes(args[1], Write(Golden()));
            return 0;
        }
        if (args.Length == 3 && args[0] == "bench") return Bench(int.Parse(args[1]), int.Parse(args[2]));
        if (args.Length == 3 && args[0] == "serve") return Serve(int.Parse(args[1]), int.Parse(args[2]));
        Console.Error.WriteLine("usage: check DIR | golden FILE | bench N REPS | serve N REPS");
        return 2;
    }
}
