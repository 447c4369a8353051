tandrel_bench(face_ellipses LIBS tandrel_fx)
