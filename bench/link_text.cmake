tandrel_bench(link_text LIBS tandrel_media)
