// No usable slash: the only subshader goes, the error shader takes over.
Shader "Check/UsePassBad" {
    SubShader { UsePass "NoSlashHere" }
}
