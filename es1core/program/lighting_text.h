// The fixed pieces of GLSL from which the vertex shader's lighting is put together.
#pragma once

namespace k17::es1 {

inline constexpr char kLightingDeclarations[] =
    "\n// variables used if lighting is enabled\n"
    "#define spotExponent packed0.x\n"
    "#define spotCutoff packed0.y\n"
    "#define spotCosCutoff packed0.z\n"
    "#define constantAttenuation packed1.x\n"
    "#define linearAttenuation packed1.y\n"
    "#define quadraticAttenuation packed1.z\n\n"
    "struct gles_MaterialParameters {\n"
    "    vec4 emission;    // Ecm\n"
    "    float shininess;  // Srm\n"
    "};\n"
    "uniform gles_MaterialParameters gles_Material;\n\n"
    "struct gles_LightModelProducts {\n"
    "    vec4 sceneColor;  // Derived. Ecm + Acm * Acs\n"
    "};\n"
    "uniform gles_LightModelProducts gles_LightModelProduct;\n\n"
    "vec4 AmbientDiffuse;\n"
    "vec4 Specular;\n\n";

inline constexpr char kLightDeclarations[] =
    "uniform vec4 gles_LSambient[gles_MaxLights];             // Acli\n"
    "uniform vec4 gles_LSdiffuse[gles_MaxLights];             // Dcli\n"
    "uniform vec4 gles_LSspecular[gles_MaxLights];            // Scli\n"
    "uniform vec3 gles_LSposition[gles_MaxLights];            // position\n"
    "uniform vec3 gles_LSspotDirection[gles_MaxLights];       // Sdli\n"
    "uniform vec4 gles_LSpacked0[gles_MaxLights];             // packed0.xyzw = {exponent, cutoff, "
    "coscutoff, unused}\n"
    "uniform vec4 gles_LSpacked1[gles_MaxLights];             // packed1.xyzw = {catt, latt, qatt, "
    "unused}\n"
    "uniform vec3 gles_LSposition0[gles_MaxLights];\n"
    "uniform vec3 gles_LSposition1[gles_MaxLights];\n";

inline constexpr char kPointLightStart[] =
    "void processPointLight(vec4 ambient, vec4 diffuse, vec4 specular, vec3 position, vec4 "
    "packed1, in vec3 normal, in vec3 ecPosition3)\n"
    "{\n"
    "    // Compute vector from surface to light position\n"
    "    vec3 VP = position - ecPosition3;\n\n"
    "    // Compute distance between surface and light position\n"
    "    float d = length(VP);\n\n"
    "    // Normalize the vector from surface to light position\n"
    "    VP = normalize(VP);\n\n"
    "    // Compute attenuation\n"
    "    float attenuation = 1.0 / (constantAttenuation +\n"
    "        linearAttenuation * d +\n"
    "        quadraticAttenuation * d * d);\n\n"
    "    float nDotVP = max(0.0, dot(normal, VP)); // normal . light direction\n"
    "    if (nDotVP > 0.0)\n"
    "    {\n";

inline constexpr char kPointLightSpecular[] =
    "        float nDotHV = clamp(dot(normal, normalize(VP + vec3(0.0, 0.0, 1.0))), 0.0, 1.0); // "
    "normal . light half vector\n"
    "        Specular += attenuation * specular * pow(nDotHV, gles_Material.shininess);\n";

inline constexpr char kSpotLightStart[] =
    "void processSpotLight(vec4 ambient, vec4 diffuse, vec4 specular, vec3 position, vec3 "
    "spotDirection, vec4 packed0, vec4 packed1, in vec3 normal, in vec3 ecPosition3)\n"
    "{\n"
    "    // Compute vector from surface to light position\n"
    "    vec3 VP = position - ecPosition3;\n\n"
    "    // Compute distance between surface and light position\n"
    "    float d = length(VP);\n\n"
    "    // Normalize the vector from surface to light position\n"
    "    VP = normalize(VP);\n\n"
    "    // See if point on surface is inside cone of illumination\n"
    "    float spotDot = dot(-VP, spotDirection);\n"
    "    float attenuation = 0.0;\n\n"
    "    if (spotDot >= spotCosCutoff)\n"
    "    {\n"
    "        // Compute distance attenuation\n"
    "        attenuation = 1.0 / (constantAttenuation +\n"
    "            linearAttenuation * d +\n"
    "            quadraticAttenuation * d * d);\n\n"
    "        // Combine the spotlight and distance attenuation.\n"
    "        attenuation *= pow(spotDot, spotExponent);\n"
    "    }\n\n"
    "    float nDotVP = max(0.0, dot(normal, VP));  // normal . light direction\n\n"
    "    if (nDotVP > 0.0)\n"
    "    {\n";

inline constexpr char kSpotLightSpecular[] =
    "        float nDotHV = clamp(dot(normal, normalize(VP + vec3(0.0, 0.0, 1.0))), 0.0, 1.0); // "
    "normal . light_half_vector\n"
    "        Specular += attenuation * specular * pow(nDotHV, gles_Material.shininess);\n\n";

inline constexpr char kPositionalLightEnd[] =
    "        AmbientDiffuse += attenuation * (ambient + diffuse * nDotVP);\n"
    "    }\n"
    "    else\n"
    "    {\n"
    "        AmbientDiffuse += (attenuation * ambient);\n"
    "    }\n"
    "}\n\n";

}  // namespace k17::es1
