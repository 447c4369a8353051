tandrel_bench(reminders LIBS tandrel_account)
