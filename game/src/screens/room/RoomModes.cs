// The room's editing modes driven by the pointer, each frame: floor
// painting, placing a new item and moving placed items with their three
// buttons; the buy popup of a placement; and the camera's fling with its
// soft and hard edges. A press a mode does not take goes on to the map.
using System;

public partial class RoomScreen
{
    public const int ButtonHitSide = 32;
    public const int ConfirmButton = 1, CancelButton = 2, FlipButton = 3;

    public bool pressActive;
    public int dragFromX = -1, dragFromY;
    public int button1Hit, button2Hit, button3Hit;
    public int placeIndex = -1, placeX, placeY;

    // The loaded image of a catalogue entry, or null while it is not loaded
    // (its item can then be neither hit nor shown with buttons).
    public static Func<MapArea, GameImage> ItemImage = DefaultItemImage;

    static GameImage DefaultItemImage(MapArea e)
    {
        if (e == null)
            return null;
        CachedImage cached = CatalogueManagerA.GetImage(ImageIdOf(e));
        return cached == null || cached.lastUse == -1 ? null : cached.image;
    }

    // The catalogue the room's entries are numbered in.
    public static ListWrapper Catalogue { get { return CatalogueManagerA.objectDefs; } }

    public static MapArea CatalogueAt(int index)
    {
        ListWrapper list = Catalogue;
        return list != null && index >= 0 && index < list.Size() ? list.ElementAt(index) as MapArea : null;
    }

    static float ViewZoom { get { return ViewRoot.Zoom <= 0 ? 1f : ViewRoot.Zoom; } }

    static bool Moved(int limit)
    {
        return Math.Abs(GameCanvas.pointerX - GameCanvas.pressX) > limit ||
               Math.Abs(GameCanvas.pointerY - GameCanvas.pressY) > limit;
    }

    // The room point under the pointer, in room pixels.
    static int MapX { get { return (int)(GameCanvas.pointerX / ViewZoom + MapCamera.X) / RoomScale; } }
    static int MapY { get { return (int)(GameCanvas.pointerY / ViewZoom + MapCamera.Y) / RoomScale; } }

    // Whether the pointer lies on a room rectangle given in scaled pixels.
    static bool PointerOn(int x, int y, int w, int h)
    {
        float z = ViewZoom;
        return GameCanvas.IsPointerInRect((int)((x - (int)MapCamera.X) * z), (int)((y - (int)MapCamera.Y) * z),
                                          (int)(w * z), (int)(h * z));
    }

    // A button's centre, in scaled pixels, around an image drawn at room
    // point (rx, ry) with its width w (scaled).
    public static MapPoint ButtonCentre(int button, int rx, int ry, int w)
    {
        int f = 25 * RoomScale, sx = rx * RoomScale, sy = ry * RoomScale;
        switch (button)
        {
        case ConfirmButton: return new MapPoint(sx - f, sy - f);
        case CancelButton: return new MapPoint(sx + w + f, sy - f);
        default: return new MapPoint(sx + w / 2, sy - 2 * f);
        }
    }

    public static bool PointerOnButton(int button, int rx, int ry, int w)
    {
        int s = RoomScale, f = 25 * s;
        MapPoint c = ButtonCentre(button, rx, ry, w);
        return PointerOn(c.x - f / 2 - 3 * s, c.y - f / 2 - 3 * s, ButtonHitSide * s, ButtonHitSide * s);
    }

    static bool PointerOnImage(int rx, int ry, GameImage image)
    {
        int s = RoomScale;
        return PointerOn(rx * s, ry * s, image.width, image.height);
    }

    static int DrawXOf(MapArea e) { return e == null ? 0 : e.xOffset; }
    static int DrawYOf(MapArea e) { return e == null ? 0 : e.yOffset; }

    void PassToMap()
    {
        if (GameCanvas.world != null)
            GameCanvas.world.HandleMapTap();
    }

    public override void Update()
    {
        base.Update();
        if (!moveMode && !placeMode && !floorMode)
        {
            if (!TextInputScreen.active && !(GameCanvas.currentScreen is ListScreen) && !GameCanvas.pinching &&
                GameCanvas.activeDialog == null)
                PassToMap();
            return;
        }
        if (moveMode)
            MoveStep();
        if (placeMode)
            PlacementStep();
        if (floorMode)
            FloorStep();
    }

    // Floor painting: a tap paints the tile under it; a press that moves
    // more than the slop goes back to the map as a scroll.
    public void FloorStep()
    {
        if (GameCanvas.pointerPressedNow)
        {
            GameCanvas.pointerPressedNow = false;
            pressActive = true;
        }
        if (pressActive && GameCanvas.pointerDown && Moved(DragSlop))
        {
            pressActive = false;
            GameCanvas.pointerPressedNow = true;
        }
        if (GameCanvas.pointerReleasedNow)
        {
            GameCanvas.pointerReleasedNow = false;
            pressActive = false;
            FloorTap(GameCanvas.pressX, GameCanvas.pressY, GameCanvas.pointerX, GameCanvas.pointerY);
        }
        PassToMap();
    }

    // Floor at the anchor, while an item is taken up through the item menu.
    public void FloorAtAnchor()
    {
        if (takenEntryIndex == -1)
            return;
        int index;
        int tx = (anchorX + Tile / 2) / Tile, ty = (anchorY + Tile / 2) / Tile;
        if (!TileAt(tx, ty, out index) || !FloorAllows(WorldController.GroundTiles[index], floorValue))
        {
            GameCanvas.ShowMessage(TextTables.roomRefusals[RefusedFloor - 1]);
            return;
        }
        WorldController.GroundTiles[index] = (short)floorValue;
    }

    // Placing a bought item: drag it by its image, confirm or cancel with
    // the two buttons.
    public void PlacementStep()
    {
        MapArea entry = CatalogueAt(placeIndex);
        GameImage image = ItemImage(entry);
        int rx = placeX + DrawXOf(entry), ry = placeY + DrawYOf(entry);
        if (GameCanvas.pointerPressedNow && image != null)
        {
            int s = RoomScale, mx = MapX, my = MapY;
            if (rx < mx && mx < rx + image.width / s && ry < my && my < ry + image.height / s)
            {
                pressActive = true;
                dragFromX = placeX;
                dragFromY = placeY;
                GameCanvas.pointerPressedNow = false;
            }
            else if (PointerOnButton(ConfirmButton, rx, ry, image.width))
            {
                GameCanvas.pointerPressedNow = false;
                pressActive = true;
                button1Hit = 1;
            }
            else if (PointerOnButton(CancelButton, rx, ry, image.width))
            {
                GameCanvas.pointerPressedNow = false;
                pressActive = true;
                button2Hit = 1;
            }
        }
        if (pressActive && GameCanvas.pointerDown && Moved(DragSlop))
        {
            // A press on a button that leaves its square lets the button go;
            // one that stays never drags the item.
            if (button1Hit != 0 || button2Hit != 0)
            {
                if (button1Hit != 0 && image != null && !PointerOnButton(ConfirmButton, rx, ry, image.width))
                    button1Hit = 0;
                else if (button2Hit != 0 && image != null && !PointerOnButton(CancelButton, rx, ry, image.width))
                    button2Hit = 0;
            }
            else if (dragFromX != -1)
            {
                placeX = DragTo(dragFromX, GameCanvas.pressX, GameCanvas.pointerX);
                placeY = DragTo(dragFromY, GameCanvas.pressY, GameCanvas.pointerY);
            }
        }
        if (GameCanvas.pointerReleasedNow)
        {
            GameCanvas.pointerReleasedNow = false;
            pressActive = false;
            dragFromX = -1;
            if (button1Hit != 0)
                ConfirmPlacement(placeIndex, DisplayName(entry));
            else if (button2Hit != 0)
                CancelPlacement(true);
            button1Hit = button2Hit = 0;
        }
        PassToMap();
    }

    // Ends placement without buying; the grid of the group comes back
    // when asked.
    public void CancelPlacement(bool showGrid)
    {
        ResetEditing();
        GameCanvas.EndWaiting();
        placeIndex = -1;
        placeMode = false;
        if (showGrid)
            ShowCatalogueGrid(catalogueGroup);
    }

    // The buy popup of the placed entry: one choice per price, and cancel.
    public bool ConfirmPlacement(int index, string name)
    {
        MapArea entry = CatalogueAt(index);
        if (entry == null || !CanPlaceAt(entry, entry.id, placeX, placeY))
            return false;
        GameCanvas.ShowCostChoice(FirstPriceOf(entry), SecondPriceOf(entry),
                                  new PlacementBuyAction(this, entry, 1, name),
                                  new PlacementBuyAction(this, entry, 2, name), new PlacementCancelAction(this));
        return true;
    }

    // Moving placed items: a tap selects one, a drag moves it, and a tap on
    // its buttons confirms, cancels or flips the move.
    public void MoveStep()
    {
        if (GameCanvas.pointerPressedNow && !MovePress())
        {
            PassToMap();
            return;
        }
        MapDecoration item = SelectedItem;
        if (pressActive && item != null && selectionShown && dragFromX != -1 && GameCanvas.pointerDown &&
            Moved(DragSlop))
        {
            item.x = item.targetX = DragTo(dragFromX, GameCanvas.pressX, GameCanvas.pointerX);
            item.y = item.targetY = DragTo(dragFromY, GameCanvas.pressY, GameCanvas.pointerY);
        }
        if (GameCanvas.pointerReleasedNow)
        {
            GameCanvas.pointerReleasedNow = false;
            pressActive = false;
            dragFromX = dragFromY = -1;
            if (item != null)
            {
                if (!selectionShown)
                    selectionShown = true;
                else if (!Moved(DragSlop))
                    ApplyItemButton();
            }
        }
        PassToMap();
    }

    // A new press in move mode; false when the selected item's image is
    // not loaded (the mode waits this frame).
    bool MovePress()
    {
        if (!selectionShown)
        {
            for (int i = 0; items != null && i < items.Size(); i++)
            {
                var item = (MapDecoration)items.ElementAt(i);
                MapArea e = EntryOf(item.KindId);
                GameImage image = ItemImage(e);
                if (image == null || !PointerOnImage(item.x + DrawXOf(e), item.y + DrawYOf(e), image))
                    continue;
                GameCanvas.pointerPressedNow = false;
                pressActive = true;
                SelectForMove(i);
                dragFromX = selectX;
                dragFromY = selectY;
                break;
            }
            return true;
        }
        MapDecoration selected = SelectedItem;
        MapArea entry = selected == null ? null : EntryOf(selected.KindId);
        GameImage shown = ItemImage(entry);
        if (shown == null)
            return false;
        int rx = selected.x + DrawXOf(entry), ry = selected.y + DrawYOf(entry);
        if (PointerOnImage(rx, ry, shown))
        {
            dragFromX = selected.x;
            dragFromY = selected.y;
        }
        else if (PointerOnButton(ConfirmButton, rx, ry, shown.width))
            button1Hit = 1;
        else if (PointerOnButton(CancelButton, rx, ry, shown.width))
            button2Hit = 1;
        else if (PointerOnButton(FlipButton, rx, ry, shown.width))
            button3Hit = 1;
        else
            return true;
        pressActive = true;
        GameCanvas.pointerPressedNow = false;
        return true;
    }

    // The tapped button of the selected item.
    public void ApplyItemButton()
    {
        middleCommand = null;
        if (button1Hit != 0)
        {
            button1Hit = 0;
            if (ConfirmMove())
                BeginEdit();
        }
        else if (button2Hit != 0)
        {
            button2Hit = 0;
            CancelMove();
        }
        else if (button3Hit != 0)
        {
            button3Hit = 0;
            HandleCommand(flipCommand);
        }
    }

    // The camera's fling after a drag: it slows by a twentieth a frame,
    // brakes past the soft edges and bounces back off the hard ones.
    public void UpdateCameraFling()
    {
        if (GameCanvas.activeDialog != null || GameCanvas.fullScreenView != null)
            return;
        int s = RoomScale, t = Tile * s, third = GameCanvas.viewHeight / 3;
        FlingAxis(ref MapCamera.Y, ref MapCamera.TargetY, ref MapCamera.FlingY, 100 * s - third, -third,
                  MapCamera.MaxY + t - 100 * s, MapCamera.MaxY + t);
        FlingAxis(ref MapCamera.X, ref MapCamera.TargetX, ref MapCamera.FlingX, 100 * s - t, -t,
                  MapCamera.MaxX + t - 100 * s, MapCamera.MaxX + t);
    }

    public static void FlingAxis(ref float pos, ref float target, ref float v, float lowSoft, float lowHard,
                                 float highSoft, float highHard)
    {
        if (v == 0)
            return;
        float next = pos + v / 15;
        if (next < lowSoft)
        {
            if (next >= lowHard)
                v -= v / 20;
            else
            {
                pos = target = lowHard;
                v = -(v / 6);
            }
        }
        next = pos + v / 15;
        if (next > highSoft)
        {
            if (next < highHard)
                v -= v / 20;
            else
            {
                pos = target = highHard;
                v = -(v / 6);
            }
        }
        pos += v / 15;
        target = pos;
        v -= v / 20;
    }

    public override void Tick()
    {
        UpdateCameraFling();
        MapScreen.GetInstance().Tick();
        GlideItems();
        if (!editActive && rightCommand == null && MapScreen.GetInstance().rightCommand != null)
            rightCommand = WorldController.NextTargetCommand;
        if (!editActive && !moveMode && !placeMode && !floorMode && leftCommand == null)
            leftCommand = menuCommand;
    }
}
