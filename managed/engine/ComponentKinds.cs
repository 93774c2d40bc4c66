namespace KavraEngine
{
    // The component classes that the quick accessors of Component and
    // GameObject return. Each is completed by the area that owns it; here
    // they only stand in the class tree so that the engine can wrap such
    // components in their own class.
    public partial class Rigidbody : Component {}
    public partial class Rigidbody2D : Component {}
    public partial class Light : Behaviour {}
    public partial class Animation : Behaviour {}
    public partial class ConstantForce : Behaviour {}
    public partial class Renderer : Component {}
    public partial class AudioBehaviour : Behaviour {}
    public partial class AudioSource : AudioBehaviour {}
    public partial class GUIElement : Behaviour {}
    public partial class GUIText : GUIElement {}
    public partial class GUITexture : GUIElement {}
    public partial class NetworkView : Behaviour {}
    public partial class Collider : Component {}
    public partial class Collider2D : Behaviour {}
    public partial class Joint : Component {}
    public partial class HingeJoint : Joint {}
    public partial class ParticleEmitter : Component {}
    public partial class ParticleSystem : Component {}
}
