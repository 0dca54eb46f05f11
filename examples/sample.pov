// sample.pov: renders the objects of sample.inc.
// Written by make-sample.py beside this file; change the script, not this file.
//   povray +Isample.pov +W640 +H480 +A

#version 3.7;
global_settings { assumed_gamma 1.0 }

#include "colors.inc"

// Used by the texture block inside the Gem.
#declare Gem_Colour = color rgb <0.35, 0.65, 1.0>;
#declare Gem_Finish = finish { ambient 0.15 diffuse 0.6 phong 0.9 phong_size 80 }

#include "sample.inc"

camera {
  location <0.0, 5.0, -7.0>
  look_at <0.0, 0.6, 0.0>
  right x*image_width/image_height
  angle 48
}

light_source { <6, 12, -8> color White }
light_source { <-8, 6, -3> color rgb 0.35 }

background { color rgb <0.55, 0.65, 0.8> }
plane { y, -0.75 pigment { checker color rgb 0.85 color rgb 0.6 } }

object {
  Torus
  texture { pigment { color rgb <0.85, 0.55, 0.2> } finish { phong 0.5 } }
}
object {
  Ribbon
  texture { pigment { color rgb <0.8, 0.15, 0.2> } finish { phong 0.3 } }
}
object { Gem }
