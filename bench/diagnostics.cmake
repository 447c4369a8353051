tandrel_bench(diagnostics LIBS tandrel_account)
