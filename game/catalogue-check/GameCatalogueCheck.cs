// The content catalogue in the player: once the canvas has connected to the
// game's server setting (the server double) and said hello, the catalogue
// handler is installed and the index asked for, as after the player data
// has loaded. When the catalogue has completed, what it holds is logged and
// the player quits.
using System.Linq;

public class GameCatalogueCheck : FeatureCheck
{
    protected override void StartFeature()
    {
        CatalogueHandler.Install();
        FeatureServiceA.RequestMinus11();
    }

    protected override bool Done()
    {
        return CatalogueManagerA.pendingCount == 0 && CatalogueManagerA.pendingImages == null;
    }

    protected override string Report()
    {
        ImageEntry image = CatalogueManagerA.GetRecord(1);
        return "GameCatalogueCheck: complete; image 1 is " + (image != null && image.image != null
                   ? image.image.width + "x" + image.image.height : "missing") +
               "; templates " + CatalogueManagerA.templates.Count(t => t != null) + "; areas " +
               CatalogueManagerA.objectDefs.Size() + "; markers " + CatalogueManagerA.placements.Size() +
               "; stored " + (RecordStore.LoadRecord(CatalogueManagerA.placementsRecord) != null);
    }
}
