// The data files of the texts: complete in every language, and holding the
// texts that the catalogue fixes (guards against a translation pass
// overwriting them).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tandrel {
namespace {

using nlohmann::json;

// The codes serve three purposes: they are the names of the language files, the keys of the
// tables, and, by their position, the columns of AllLanguages. Reordering them, or inserting one
// in the middle, shifts the columns of that table, so each of its rows has to change in the same
// way.
constexpr std::array<const char*, 10> kLanguages{"ar", "en", "es", "fr", "hi",
                                                 "id", "ms", "nl", "pt", "zh"};

// Reads one file from the folder that the build passes in as TANDREL_L10N_DIR. The parser throws
// on malformed JSON, so a broken file fails the test that loads it, before any text is compared.
json load(const std::string& name) {
  return json::parse(testing::readFile(std::string(TANDREL_L10N_DIR) + "/" + name + ".json"));
}

// A "{name, plural, ...}" group counts as one "{name}": its branches may
// repeat the name.
std::string withPluralGroupsAsPlaceholders(const std::string& text) {
  // Matches only the head of a group, up to the comma after "plural", and captures the name. The
  // branches contain braces within braces, which a regular expression cannot pair up, so the end
  // of the group is found by counting below.
  static const std::regex plural(R"(\{([A-Za-z_][A-Za-z0-9_]*)\s*,\s*plural\s*,)");
  std::string out;
  // Everything before this index has already been copied or replaced.
  size_t from = 0;
  // Each search starts at from, so the iterators in m point into text itself, which has to stay
  // unchanged during the loop. The end of a group always lies beyond its start, so from grows on
  // each round. Once it reaches the end of the text, the search over the empty rest fails and the
  // loop stops.
  for (std::smatch m; std::regex_search(text.begin() + from, text.end(), m, plural);) {
    // The match position counts from the start of the search and not of the text, hence the
    // addition. For a second group found 5 characters into a search that began at 40, the group
    // starts at 45.
    const size_t start = from + m.position(0);
    // The scan begins just after the group's opening brace, which is why depth starts at 1 and not
    // 0.
    size_t i = start + 1;
    // Depth reaches 0 at the brace that closes the group. For "{n, plural, one{{n} item} other{{n}
    // items}} left" it climbs from 1 to 3 inside the first branch, returns to 1, does the same in
    // the second, and drops to 0 just before " left". The increment still runs after that, so i
    // ends one past the closing brace. If the group is never closed, the scan stops at the end of
    // the text and the rest counts as part of it.
    for (int depth = 1; i < text.size() && depth > 0; ++i) {
      depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0;
    }
    // Copies the plain text before the group and puts a single placeholder in its place. The
    // example above becomes "{n} left".
    out += text.substr(from, start - from) + "{" + m[1].str() + "}";
    // Continues behind the whole group, so the braces inside its branches are not searched again.
    from = i;
  }
  // Adds what follows the last group. A text without any group never enters the loop and is
  // returned whole; a text ending in a group has from equal to its size, for which substr gives an
  // empty string.
  return out + text.substr(from);
}

// Lists the placeholder names in the order they appear, repeats included, so that the result can
// be compared directly with the declared parameters. "Transcribe {name} ({model})" gives name,
// then model. Collapsing the groups first matters because branches differ in how often they use
// the name: the Arabic filesImportedIntoProject leaves {count} out for one and two files and uses
// it for the others, yet it has to yield count exactly once.
std::vector<std::string> placeholdersOf(const std::string& raw) {
  // Accepts a name only when it fills the braces completely. On an uncollapsed group this would
  // skip the head, because of its comma, and pick up each {count} inside the branches instead.
  static const std::regex placeholder(R"(\{([A-Za-z_][A-Za-z0-9_]*)\})");
  // Has to be a named variable: the regex iterators below refer to its characters, and a temporary
  // would be gone before they are used.
  const std::string text = withPluralGroupsAsPlaceholders(raw);
  std::vector<std::string> names;
  // The default-constructed end is the iterator's mark for no further match, so a text without
  // placeholders gives an empty list.
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

// Compares the catalogue with every language in both directions: no language may hold a key the
// catalogue lacks, nor lack one it holds. Each text must also be filled and use exactly the
// declared placeholders, in the declared order. A message that is added or renamed therefore has
// to be changed in messages.json and in all ten language files together.
TEST(CatalogueFiles, EveryLanguageHoldsEveryKeyWithItsPlaceholders) {
  // An array with one object for each message, holding its key and its list of parameters with a
  // name and a type.
  const json messages = load("messages");
  std::map<std::string, std::vector<std::string>> params;
  for (const auto& m : messages) {
    // The lookup creates the entry even when the message has no parameters. Such a message then
    // has an empty list, which means that its texts may contain no placeholder, and it still
    // counts in the size check below.
    auto& names = params[m["key"].get<std::string>()];
    for (const auto& p : m["params"]) {
      const std::string type = p["type"];
      // Only these two types are allowed. The check does not stop the test, so all wrong types
      // show up in one run.
      EXPECT_TRUE(type == "int" || type == "String") << m["key"];
      // The order of the declaration is kept, because the texts are compared with it position by
      // position.
      names.push_back(p["name"]);
    }
  }
  // A key that occurs twice lands on the same map entry, which leaves fewer entries than messages:
  // 100 messages with one repeated key give 99. The test stops here, since the parameters of both
  // would by now be joined in one list and every language would seem wrong for that key.
  ASSERT_EQ(params.size(), messages.size()) << "duplicate keys";
  for (const char* code : kLanguages) {
    const json table = load(code);
    // Catches a key left behind in a language file after the message was renamed or removed.
    // Together with the opposite check below, this makes the two sets of keys equal.
    for (const auto& [key, text] : table.items()) {
      EXPECT_TRUE(params.count(key)) << code << " holds unknown key " << key;
    }
    for (const auto& [key, names] : params) {
      // Has to stop the test and not merely record a failure, because reading a missing key from a
      // const table on the next line is not allowed. As a result, the first missing key ends the
      // run, and later gaps appear once it has been filled.
      ASSERT_TRUE(table.contains(key)) << code << " lacks " << key;
      // The conversion throws if the value is not a string, so a number or a nested object in a
      // language file fails the test as well.
      const std::string text = table[key];
      // A key that is present with nothing in it counts as untranslated. For a message without
      // parameters the placeholder check would not notice that, since both lists would be empty.
      EXPECT_FALSE(text.empty()) << code << " " << key;
      auto found = placeholdersOf(text);
      // The one text allowed to depart from the declared order. Its own order is still checked, so
      // a lost or misspelt name does not slip through. Another sentence that needs its values in a
      // different order has to be given an exception like this one.
      if (std::string(code) == "hi" && key == "onboardingStepOfTotal") {
        // Hindi names the total before the step.
        EXPECT_EQ(found, (std::vector<std::string>{"total", "step"}));
        // The general comparison below expects the step first and would reject the Hindi text.
        continue;
      }
      // Comparing the lists covers names, number and order at once. A misspelt {nme}, a missing
      // value, or a value used twice outside a plural group all make them differ. The full text
      // goes into the message so that the failure can be understood without opening the file.
      EXPECT_EQ(found, names) << code << " " << key << ": " << text;
    }
  }
}

// One message with its expected text in every language, one column for each. The texts are the raw
// templates as the files hold them, with {name} placeholders and plural groups still unfilled,
// because the test reads the JSON directly and not through AppLocalizations.
struct AllLanguages {
  const char* key;
  // A row needs all ten texts. With fewer the initializer still compiles, but the remaining
  // pointers are null and cannot be compared as strings. Two texts swapped within a row also
  // compile, and show up as mismatches in both languages.
  std::array<const char*, 10> texts;  // in the order of kLanguages
};

// One row of every group of messages whose texts the catalogue gives in all ten languages.
const AllLanguages kGivenEverywhere[] = {
    {"commandRippleDelete",
     {"حذف متموج (إغلاق الفراغ)", "Ripple delete (close the gap)", "Eliminar y cerrar hueco",
      "Suppression avec décalage (combler le vide)", "रिपल डिलीट (खाली जगह भरें)",
      "Ripple delete (tutup celah)", "Padam riak (tutup ruang)", "Rimpelverwijderen (gat dichten)",
      "Exclusão em cascata (fechar espaço)", "波纹删除（闭合空隙）"}},
    {"enjoyingAppTitle",
     {"هل يعجبك Quorvel؟", "Enjoying Quorvel?", "¿Te gusta Quorvel?", "Vous aimez Quorvel ?",
      "Quorvel पसंद आ रहा है?", "Suka pakai Quorvel?", "Suka guna Quorvel?", "Vind je Quorvel fijn?",
      "Gostando da Quorvel?", "喜欢 Quorvel 吗？"}},
    {"colorPageHint",
     {"التدرج اللوني بالعُقد (بأسلوب DaVinci) في صفحة الألوان: زر الألوان في الأعلى.",
      "Node-based grading (DaVinci-style) is on the Color page: the Color button in the top bar.",
      "El etalonaje por nodos (estilo DaVinci) está en la página Color: botón Color arriba.",
      "L'étalonnage par nœuds (style DaVinci) est sur la page Couleur : bouton Couleur en haut.",
      "नोड-आधारित ग्रेडिंग (DaVinci जैसी) कलर पेज पर है: ऊपर कलर बटन।",
      "Grading berbasis node (ala DaVinci) ada di halaman Color: tombol Color di bilah atas.",
      "Gred berasaskan nod (gaya DaVinci) ada di halaman Warna: butang Warna di bar atas.",
      "Grading met nodes (DaVinci-stijl) staat op de Kleurpagina: knop Kleur bovenaan.",
      "A correção por nós (estilo DaVinci) fica na página Cor: botão Cor no topo.",
      "节点调色（DaVinci 风格）在调色页面：顶部的“调色”按钮。"}},
    {"cropDragHint",
     {"اضغط Alt/Option واسحب المقطع في المعاينة لتحريك القص عند رأس التشغيل.",
      "Hold Alt/Option and drag the clip in the preview to move the crop at the playhead.",
      "Mantén Alt/Option y arrastra el clip en la vista previa para mover el recorte en el "
      "cabezal.",
      "Maintenez Alt/Option et faites glisser le clip dans l'aperçu pour déplacer le recadrage à "
      "la tête de lecture.",
      "प्लेहेड पर क्रॉप हिलाने के लिए Alt/Option दबाकर प्रीव्यू में क्लिप खींचें।",
      "Tahan Alt/Option lalu geser klip di preview untuk memindah crop di playhead.",
      "Tahan Alt/Option dan seret klip dalam pratonton untuk mengalih potongan pada kepala main.",
      "Houd Alt/Option ingedrukt en sleep de clip in het voorbeeld om de uitsnede bij de "
      "afspeelkop te verplaatsen.",
      "Segure Alt/Option e arraste o clipe na prévia para mover o corte na agulha.",
      "按住 Alt/Option 并在预览中拖动片段，即可移动播放头处的裁剪。"}},
    {"jobPausedOnBattery",
     {"متوقف مؤقتًا — يعمل بالبطارية", "Paused — on battery", "En pausa — con batería",
      "En pause — sur batterie", "रुका हुआ — बैटरी पर", "Dijeda — memakai baterai",
      "Dijeda — guna bateri", "Gepauzeerd — op batterij", "Pausado — na bateria",
      "已暂停 — 正在使用电池"}},
    {"beautyFacesOnlyNote",
     {"فقط داخل الوجوه التي يجدها تتبّع الوجه (حتى 3 وجوه). إعادة تشكيل الوجه غير متاحة بعد.",
      "Only inside the faces found by face tracking (up to 3 faces). Face reshaping is not "
      "available yet.",
      "Solo dentro de los rostros detectados por el seguimiento facial (hasta 3). El remodelado "
      "facial aún no está disponible.",
      "Uniquement sur les visages trouvés par le suivi (3 maximum). Le remodelage du visage n'est "
      "pas encore disponible.",
      "केवल फेस ट्रैकिंग से मिले चेहरों के भीतर (अधिकतम 3)। चेहरे का आकार बदलना अभी उपलब्ध नहीं है।",
      "Hanya di area wajah dari face tracking (maks. 3 wajah). Reshape wajah belum tersedia.",
      "Hanya di kawasan wajah daripada face tracking (maks. 3 wajah). Ubah bentuk wajah belum "
      "tersedia.",
      "Alleen binnen de gezichten van face tracking (max. 3). Gezicht hervormen is nog niet "
      "beschikbaar.",
      "Apenas nos rostos encontrados pelo rastreamento facial (até 3). Remodelação do rosto ainda "
      "não disponível.",
      "仅作用于人脸追踪找到的面部区域（最多 3 张脸）。暂不支持瘦脸/大眼。"}},
    {"effectTypeStrobe",
     {"وميض متقطع", "Strobe", "Estroboscopio", "Stroboscope", "स्ट्रोब", "Strobo", "Strob",
      "Stroboscoop", "Estroboscópio", "频闪"}},
    {"setupModelDescription",
     {"للتفريغ والتعليقات التلقائية دون إنترنت. نموذج أكبر = دقة أعلى وسرعة أقل.",
      "For transcripts & auto captions without internet. Bigger model = more accurate, slower.",
      "Para transcripciones y subtítulos automáticos sin internet. Modelo más grande = más "
      "preciso, más lento.",
      "Pour les transcriptions et sous-titres auto sans Internet. Plus gros modèle = plus précis, "
      "plus lent.",
      "बिना इंटरनेट ट्रांसक्रिप्ट और ऑटो कैप्शन के लिए। बड़ा मॉडल = ज़्यादा सटीक, धीमा।",
      "Untuk transkrip & auto-caption tanpa internet. Model lebih besar = lebih akurat, lebih "
      "lambat.",
      "Untuk transkrip & kapsyen automatik tanpa internet. Model lebih besar = lebih tepat, lebih "
      "perlahan.",
      "Voor transcripten & automatische ondertitels zonder internet. Groter model = nauwkeuriger, "
      "trager.",
      "Para transcrições e legendas automáticas sem internet. Modelo maior = mais preciso, mais "
      "lento.",
      "用于无网络转写和自动字幕。模型越大越准确，速度越慢。"}},
    {"onboardingTranscriptsBody",
     {"يعمل Whisper دون اتصال على جهازك: 99 لغة، توقيت لكل كلمة، دون أرصدة ذكاء اصطناعي ودون حد "
      "للمدة.",
      "Whisper runs offline on your computer: 99 languages, per-word timestamps, no AI credits and "
      "no length limit.",
      "Whisper funciona sin conexión en tu equipo: 99 idiomas, marcas de tiempo por palabra, sin "
      "créditos de IA ni límite de duración.",
      "Whisper fonctionne hors ligne sur votre ordinateur : 99 langues, horodatage par mot, sans "
      "crédits IA ni limite de durée.",
      "Whisper आपके कंप्यूटर पर ऑफ़लाइन चलता है: 99 भाषाएं, हर शब्द का टाइमस्टैम्प, बिना AI क्रेडिट और बिना "
      "अवधि सीमा।",
      "Whisper berjalan offline di laptopmu: 99 bahasa, timestamp per kata, tanpa kredit AI dan "
      "tanpa batas durasi.",
      "Whisper berjalan luar talian di komputer anda: 99 bahasa, cap masa setiap perkataan, tanpa "
      "kredit AI dan tanpa had tempoh.",
      "Whisper draait offline op je computer: 99 talen, tijdcodes per woord, zonder AI-credits en "
      "zonder tijdslimiet.",
      "O Whisper roda offline no seu computador: 99 idiomas, tempo por palavra, sem créditos de IA "
      "e sem limite de duração.",
      "Whisper 在你的电脑上离线运行：99 种语言、逐词时间戳，不耗 AI 额度，不限时长。"}},
    {"transcribeJobTitle",
     {"تفريغ {name} \u200f({model})", "Transcribe {name} ({model})", "Transcribir {name} ({model})",
      "Transcrire {name} ({model})", "{name} ट्रांसक्राइब ({model})", "Transkrip {name} ({model})",
      "Transkrip {name} ({model})", "Transcriberen {name} ({model})",
      "Transcrever {name} ({model})", "转写 {name}（{model}）"}},
    {"reminderUploadSoon",
     {"قريبًا الرفع إلى {platform}", "Upload to {platform} soon", "Pronto toca subir a {platform}",
      "Bientôt la publication sur {platform}", "जल्द ही {platform} पर अपलोड",
      "Sebentar lagi upload ke {platform}", "Tidak lama lagi muat naik ke {platform}",
      "Straks uploaden naar {platform}", "Em breve: enviar ao {platform}",
      "即将上传到 {platform}"}},
    {"bulkSourceNumbersStartAtOne",
     {"ترقيم المصادر يبدأ من \u200e@1", "Source numbers start at @1",
      "Los números de fuente empiezan en @1", "Les numéros de source commencent à @1",
      "सोर्स नंबर @1 से शुरू होते हैं", "Nomor sumber dimulai dari @1", "Nombor sumber bermula dari @1",
      "Bronnummers beginnen bij @1", "Os números de fonte começam em @1", "素材编号从 @1 开始"}},
    {"captionPresetKervosh",
     {"أصفر عريض", "Bold yellow", "Amarillo grueso", "Jaune gras", "बोल्ड पीला", "Bold kuning",
      "Tebal kuning", "Vet geel", "Amarelo negrito", "粗体黄"}},
    {"veoAccessRequired",
     {"يتطلب الوصول إلى نموذج Veo في حساب Google (يمكن تغيير النموذج من الإعدادات ← الذكاء "
      "الاصطناعي).",
      "Needs access to the Veo model on your Google account (change the model in Settings → AI).",
      "Requiere acceso al modelo Veo en tu cuenta de Google (cámbialo en Ajustes → IA).",
      "Nécessite l'accès au modèle Veo sur votre compte Google (modifiable dans Réglages → IA).",
      "आपके Google खाते में Veo मॉडल की पहुंच चाहिए (मॉडल सेटिंग्स → AI में बदलें)।",
      "Butuh akses model Veo di akun Google kamu (model bisa diganti di Pengaturan → AI).",
      "Perlu akses model Veo dalam akaun Google anda (model boleh ditukar di Tetapan → AI).",
      "Vereist toegang tot het Veo-model in je Google-account (model wijzigen in Instellingen → "
      "AI).",
      "Precisa de acesso ao modelo Veo na sua conta Google (troque em Configurações → IA).",
      "需要你的 Google 账号有 Veo 模型权限（可在 设置 → AI 中更换模型）。"}},
    {"drivePickerIntro",
     {"سيفتح Google Drive في المتصفح. اختر فيديو واحدًا أو أكثر ليقوم Quorvel بتنزيلها إلى هذا "
      "المشروع. يحصل Quorvel فقط على صلاحية الوصول إلى الملفات التي تختارها.",
      "Google Drive opens in your browser. Pick one or more videos and Quorvel downloads them into "
      "this project. Quorvel only gets access to the files you pick.",
      "Google Drive se abrirá en tu navegador. Elige uno o más videos y Quorvel los descargará en "
      "este proyecto. Quorvel solo obtiene acceso a los archivos que elijas.",
      "Google Drive s’ouvre dans votre navigateur. Choisissez une ou plusieurs vidéos et Quorvel "
      "les télécharge dans ce projet. Quorvel n’a accès qu’aux fichiers que vous choisissez.",
      "Google Drive आपके ब्राउज़र में खुलेगा। एक या ज़्यादा वीडियो चुनें, फिर Quorvel उन्हें इस प्रोजेक्ट में डाउनलोड "
      "करेगा। Quorvel को सिर्फ़ आपकी चुनी हुई फ़ाइलों का ऐक्सेस मिलता है।",
      "Google Drive akan terbuka di browser. Pilih satu atau beberapa video, lalu Quorvel "
      "mengunduhnya ke project ini. Quorvel hanya mendapat akses ke file yang kamu pilih.",
      "Google Drive akan dibuka dalam pelayar. Pilih satu atau beberapa video, kemudian Quorvel "
      "memuat turunnya ke projek ini. Quorvel hanya mendapat akses kepada fail yang anda pilih.",
      "Google Drive opent in je browser. Kies een of meer video’s en Quorvel downloadt ze naar dit "
      "project. Quorvel krijgt alleen toegang tot de bestanden die je kiest.",
      "O Google Drive será aberto no navegador. Escolha um ou mais vídeos e o Quorvel vai "
      "baixá-los para este projeto. O Quorvel só tem acesso aos arquivos que você escolher.",
      "Google Drive 将在浏览器中打开。选择一个或多个视频，Quorvel 会把它们下载到此项目。Quorvel "
      "只能访问你选择的文件。"}},
    {"sourceRowTranscriptReady",
     {"{duration} • النص المكتوب جاهز", "{duration} • transcript ready",
      "{duration} • transcripción lista", "{duration} • transcription prête",
      "{duration} • ट्रांसक्रिप्ट तैयार", "{duration} • transkrip siap", "{duration} • transkrip sedia",
      "{duration} • transcript klaar", "{duration} • transcrição pronta",
      "{duration} • 文字稿已就绪"}},
    {"filesImportedIntoProject",
     {"{count, plural, one{استُورد ملف واحد} two{استُورد ملفان} few{استُوردت {count} ملفات} "
      "other{استُورد {count} ملفًا}} إلى المشروع",
      "{count, plural, one{{count} file} other{{count} files}} imported into the project",
      "{count, plural, one{{count} archivo importado} other{{count} archivos importados}} al "
      "proyecto",
      "{count, plural, one{{count} fichier importé} other{{count} fichiers importés}} dans le "
      "projet",
      "{count, plural, one{{count} फ़ाइल प्रोजेक्ट में इम्पोर्ट हुई} other{{count} फ़ाइलें प्रोजेक्ट में इम्पोर्ट "
      "हुईं}}",
      "{count} file diimport ke project", "{count} fail diimport ke projek",
      "{count, plural, one{{count} bestand} other{{count} bestanden}} in het project geïmporteerd",
      "{count, plural, one{{count} arquivo importado} other{{count} arquivos importados}} no "
      "projeto",
      "已导入 {count} 个文件到项目"}},
    {"fillerWordsHint",
     {"\"إممم\"، \"آآ\"… من النص المكتوب", "\"uh\", \"um\", \"like\"… from the transcript",
      "\"eh\", \"este\"… desde la transcripción", "« euh », « bah »… depuis la transcription",
      "\"अं\", \"उम्म\"… ट्रांसक्रिप्ट से", "\"eee\", \"emm\", \"anu\"… dari transkrip",
      "\"err\", \"emm\"… daripada transkrip", "\"eh\", \"ehm\"… uit het transcript",
      "\"é\", \"tipo\"… da transcrição", "“嗯”“啊”“那个”…（来自文字稿）"}},
    {"clipUpscaledHint",
     {"المصدر {size} — مكبّر {factor}× (lanczos).", "Source {size} — upscaled {factor}× (lanczos).",
      "Fuente {size}: ampliada {factor}× (lanczos).",
      "Source {size} — agrandie {factor}× (lanczos).",
      "सोर्स {size} — {factor}× बड़ा किया गया (lanczos)।",
      "Sumber {size} — diperbesar {factor}× (upscale lanczos).",
      "Sumber {size} — dibesarkan {factor}× (lanczos).",
      "Bron {size} — {factor}× opgeschaald (lanczos).",
      "Fonte {size} — ampliada {factor}× (lanczos).", "素材 {size} — 放大 {factor}×（lanczos）。"}},
    {"sceneCutHint",
     {"يقص المقطع الرئيسي عند تغيّر المشهد. حذف الصمت والحشو في تبويب الصوت؛ وأفضل اللحظات بالذكاء "
      "الاصطناعي في صفحة القص.",
      "Cuts the main clip at scene changes. Removing pauses & fillers is in the Audio tab; best "
      "moments with AI are on the clipping page.",
      "Corta el clip principal en los cambios de escena. Quitar pausas y muletillas está en la "
      "pestaña Audio; los mejores momentos con IA, en la página de recortes.",
      "Coupe le clip principal aux changements de scène. La suppression des pauses et tics est "
      "dans l'onglet Audio ; les meilleurs moments par IA, sur la page de découpe.",
      "सीन बदलने पर मुख्य क्लिप काटता है। पॉज़ और फ़िलर हटाना ऑडियो टैब में है; AI से बेस्ट मोमेंट क्लिपिंग पेज पर।",
      "Potong klip utama di pergantian adegan. Hapus jeda & filler ada di tab Audio; momen terbaik "
      "dengan AI di halaman clipping.",
      "Potong klip utama pada pertukaran adegan. Buang jeda & pengisi ada di tab Audio; momen "
      "terbaik dengan AI di halaman klip.",
      "Knipt de hoofdclip bij scènewissels. Pauzes & stopwoorden verwijderen staat in het tabblad "
      "Audio; beste momenten met AI op de clippagina.",
      "Corta o clipe principal nas mudanças de cena. Remover pausas e vícios fica na aba Áudio; "
      "melhores momentos com IA, na página de cortes.",
      "在场景切换处剪切主片段。去除停顿和口头禅在“音频”标签页；AI 精彩片段在剪辑页面。"}},
    {"splitAtPlayheadTooltip",
     {"تقسيم عند رأس التشغيل (S / {modifier}+B)", "Split at playhead (S / {modifier}+B)",
      "Dividir en el cabezal (S / {modifier}+B)", "Scinder à la tête de lecture (S / {modifier}+B)",
      "प्लेहेड पर स्प्लिट (S / {modifier}+B)", "Split di playhead (S / {modifier}+B)",
      "Pisah di playhead (S / {modifier}+B)", "Splitsen bij afspeelkop (S / {modifier}+B)",
      "Dividir no cursor (S / {modifier}+B)", "在播放头处分割 (S / {modifier}+B)"}},
    {"editTranscriptTextHint",
     {"Enter = حفظ • Esc = إلغاء. نفس عدد الكلمات = يبقى توقيت كل كلمة.",
      "Enter = save • Esc = cancel. Same word count = per-word timestamps kept.",
      "Enter = guardar • Esc = cancelar. Mismo número de palabras = se conservan los tiempos por "
      "palabra.",
      "Entrée = enregistrer • Échap = annuler. Même nombre de mots = horodatage par mot conservé.",
      "Enter = सेव • Esc = रद्द। शब्दों की गिनती वही = हर शब्द का टाइमस्टैम्प बना रहेगा।",
      "Enter = simpan • Esc = batal. Jumlah kata sama = timestamp per kata tetap.",
      "Enter = simpan • Esc = batal. Bilangan perkataan sama = cap masa setiap perkataan kekal.",
      "Enter = opslaan • Esc = annuleren. Zelfde aantal woorden = tijdcodes per woord blijven.",
      "Enter = salvar • Esc = cancelar. Mesmo número de palavras = tempos por palavra mantidos.",
      "Enter = 保存 • Esc = 取消。词数不变 = 保留逐词时间戳。"}},
    {"facesAnalyzedProgress",
     {"الوجوه: حُلِّل {analyzed}/{total} من المقاطع", "Faces: {analyzed}/{total} segments analyzed",
      "Caras: {analyzed}/{total} segmentos analizados",
      "Visages : {analyzed}/{total} segments analysés", "चेहरे: {analyzed}/{total} सेगमेंट एनालाइज़ हुए",
      "Wajah: {analyzed}/{total} segmen dianalisis", "Wajah: {analyzed}/{total} segmen dianalisis",
      "Gezichten: {analyzed}/{total} segmenten geanalyseerd",
      "Rostos: {analyzed}/{total} segmentos analisados", "人脸：已分析 {analyzed}/{total} 个片段"}},
    {"missedSchedulesCount",
     {"مواعيد فائتة: {count}",
      "{count, plural, one{{count} missed schedule} other{{count} missed schedules}}",
      "{count, plural, one{{count} programación perdida} other{{count} programaciones perdidas}}",
      "{count, plural, one{{count} publication manquée} other{{count} publications manquées}}",
      "{count} शेड्यूल छूट गए", "{count} jadwal terlewat", "{count} jadual terlepas",
      "{count, plural, one{{count} gemiste planning} other{{count} gemiste planningen}}",
      "{count, plural, one{{count} agendamento perdido} other{{count} agendamentos perdidos}}",
      "错过 {count} 个日程"}},
    {"ytdlpUpdateHint",
     {"مواقع الفيديو تتغير كثيرًا؛ حدّث yt-dlp إذا فشل التنزيل.",
      "Video sites change often; update yt-dlp if a download fails.",
      "Los sitios de vídeo cambian a menudo; actualiza yt-dlp si falla una descarga.",
      "Les sites vidéo changent souvent ; mettez à jour yt-dlp si un téléchargement échoue.",
      "वीडियो साइटें अक्सर बदलती हैं; डाउनलोड फ़ेल हो तो yt-dlp अपडेट करें।",
      "Situs video sering berubah; update yt-dlp jika download gagal.",
      "Laman video kerap berubah; kemas kini yt-dlp jika muat turun gagal.",
      "Videosites veranderen vaak; update yt-dlp als een download mislukt.",
      "Sites de vídeo mudam com frequência; atualize o yt-dlp se um download falhar.",
      "视频网站经常变化；下载失败时请更新 yt-dlp。"}},
    {"backupSavedToDrive",
     {"حُفظت النسخة الاحتياطية في Drive: {path}", "Backup saved to Drive: {path}",
      "Copia de seguridad guardada en Drive: {path}", "Sauvegarde enregistrée sur Drive : {path}",
      "बैकअप Drive में सेव हुआ: {path}", "Backup tersimpan di Drive: {path}",
      "Sandaran disimpan dalam Drive: {path}", "Back-up opgeslagen in Drive: {path}",
      "Backup salvo no Drive: {path}", "备份已保存到 Drive：{path}"}},
    {"deleteProjectDescription",
     {"ستتم إزالة المشروع من Quorvel. يمكنك أيضًا حذف مجلد المشروع (فيديوهات المصدر والذاكرة "
      "المؤقتة ونتائج التصيير) من القرص.",
      "The project will be removed from Quorvel. You can also delete the project folder (source "
      "videos, cache and renders) from disk.",
      "El proyecto se quitará de Quorvel. También puedes borrar del disco la carpeta del proyecto "
      "(videos de origen, caché y renders).",
      "Le projet sera retiré de Quorvel. Vous pouvez aussi supprimer du disque le dossier du "
      "projet (vidéos sources, cache et rendus).",
      "प्रोजेक्ट Quorvel से हटा दिया जाएगा। आप डिस्क से प्रोजेक्ट फ़ोल्डर (सोर्स वीडियो, कैश और रेंडर) भी हटा सकते "
      "हैं।",
      "Project akan dihapus dari Quorvel. Kamu juga bisa menghapus folder project (video sumber, "
      "cache, dan hasil render) dari disk.",
      "Projek akan dibuang daripada Quorvel. Anda juga boleh memadam folder projek (video sumber, "
      "cache dan hasil render) daripada cakera.",
      "Het project wordt uit Quorvel verwijderd. Je kunt ook de projectmap (bronvideo's, cache en "
      "renders) van de schijf verwijderen.",
      "O projeto será removido do Quorvel. Você também pode apagar do disco a pasta do projeto "
      "(vídeos de origem, cache e renderizações).",
      "项目将从 Quorvel 中移除。你也可以从磁盘删除项目文件夹（源视频、缓存和渲染结果）。"}},
    {"autoZoomDescription",
     {"يقطع الفيديو الطويل إلى أجزاء ويضيف تكبيراً وتصغيراً بالتناوب. استخدمه مع القص المتقدم لإبقاء "
      "التكبير على الوجه.",
      "Cuts a long video into pieces and gives them alternating zoom in/out. Combine with Advance "
      "Crop to keep the zoom on the face.",
      "Corta un video largo en partes y les da zoom in/out alterno. Combínalo con Recorte avanzado "
      "para mantener el zoom en el rostro.",
      "Découpe une longue vidéo en morceaux avec des zooms avant/arrière alternés. Combinez avec "
      "le Recadrage avancé pour garder le zoom sur le visage.",
      "लंबे वीडियो को टुकड़ों में काटकर बारी-बारी से ज़ूम इन/आउट देता है। ज़ूम को चेहरे पर रखने के लिए एडवांस क्रॉप के "
      "साथ इस्तेमाल करें।",
      "Potong video panjang jadi bagian-bagian lalu beri zoom in/out bergantian. Gabungkan dengan "
      "Advance Crop agar zoom tetap di wajah.",
      "Potong video panjang kepada bahagian dan beri zum masuk/keluar berselang. Gabung dengan "
      "Potong Lanjutan supaya zum kekal pada wajah.",
      "Knipt een lange video in stukken met afwisselend in- en uitzoomen. Combineer met "
      "Geavanceerd bijsnijden om de zoom op het gezicht te houden.",
      "Corta um vídeo longo em trechos e alterna zoom in/out. Combine com o Corte avançado para "
      "manter o zoom no rosto.",
      "把长视频切成多段，并交替加入推近/拉远。配合高级裁剪可让缩放保持在人脸上。"}},
    {"googleClientIdMissing",
     {"هذا الإصدار غير مهيأ بـ GOOGLE_CLIENT_ID. راجع docs/setup/google-oauth.md.",
      "This build isn't configured with a GOOGLE_CLIENT_ID. See docs/setup/google-oauth.md.",
      "Esta compilación no tiene GOOGLE_CLIENT_ID. Consulta docs/setup/google-oauth.md.",
      "Cette version n'a pas de GOOGLE_CLIENT_ID. Voir docs/setup/google-oauth.md.",
      "यह बिल्ड GOOGLE_CLIENT_ID के साथ कॉन्फ़िगर नहीं है। docs/setup/google-oauth.md देखें।",
      "Build ini belum dikonfigurasi dengan GOOGLE_CLIENT_ID. Lihat docs/setup/google-oauth.md.",
      "Binaan ini belum dikonfigurasi dengan GOOGLE_CLIENT_ID. Lihat docs/setup/google-oauth.md.",
      "Deze build heeft geen GOOGLE_CLIENT_ID. Zie docs/setup/google-oauth.md.",
      "Esta versão não tem GOOGLE_CLIENT_ID. Veja docs/setup/google-oauth.md.",
      "此版本未配置 GOOGLE_CLIENT_ID。参见 docs/setup/google-oauth.md。"}},
    {"addKeyframeAtPlayhead",
     {"إضافة إطار رئيسي عند رأس التشغيل", "Add keyframe at playhead",
      "Añadir fotograma clave en el cabezal", "Ajouter une image clé à la tête de lecture",
      "प्लेहेड पर कीफ़्रेम जोड़ें", "Tambah keyframe di playhead", "Tambah bingkai kunci di playhead",
      "Keyframe toevoegen bij afspeelkop", "Adicionar quadro-chave no cursor",
      "在播放头处添加关键帧"}},
    {"transcribingPercent",
     {"جارٍ النسخ… {percent}%", "Transcribing… {percent}%", "Transcribiendo… {percent}%",
      "Transcription… {percent} %", "ट्रांसक्रिप्ट हो रहा है… {percent}%", "Mentranskrip… {percent}%",
      "Mentranskrip… {percent}%", "Transcriberen… {percent}%", "Transcrevendo… {percent}%",
      "正在转写… {percent}%"}},
    {"reelLabel",
     {"ريل {label}", "Reel {label}", "Reel {label}", "Reel {label}", "रील {label}", "Reel {label}",
      "Reel {label}", "Reel {label}", "Reel {label}", "短视频 {label}"}},
};

// A message whose text is pinned in these two languages only. For the other eight, the
// completeness test still requires a filled text with the right placeholders, but its wording is
// free to change.
struct EnglishIndonesian {
  const char* key;
  const char* en;
  // Written out even where it equals the English, as for "Mask" or "Reframe". That pins the shared
  // word as intended, so translating it later makes the test fail.
  const char* id;
};

// One message of every group, in the two languages the catalogue gives throughout.
const EnglishIndonesian kGivenEnglishIndonesian[] = {
    {"commandPlayForward", "Play forward (again = faster)",
     "Putar maju (tekan lagi = lebih cepat)"},
    {"previewZoomHint",
     "Ctrl/⌘ + scroll or pinch to zoom, Space + drag or middle mouse button to pan",
     "Ctrl/⌘ + scroll atau pinch untuk zoom, Space + drag atau tombol tengah mouse untuk "
     "menggeser"},
    {"gradeMask", "Mask", "Mask"},
    {"autoZoomIntensityMedium", "Medium", "Sedang"},
    {"renderPriority", "Render priority", "Prioritas render"},
    {"storageLocationTitle", "Storage location", "Lokasi penyimpanan"},
    {"newsPreparingVideo", "Preparing video…", "Menyiapkan video…"},
    {"aiModelNameField", "Model name", "Nama model"},
    {"signInHidePassword", "Hide password", "Sembunyikan kata sandi"},
    {"reelSegmentSourceMissing", "{segment}: source video not found",
     "{segment}: video sumber tidak ditemukan"},
    {"processFailedWithExitCode", "{program} failed (exit code {exitCode})",
     "{program} gagal (exit code {exitCode})"},
    {"cloudNotSignedIn", "Not signed in to Quorvel.", "Belum login ke Quorvel."},
    {"hueRangeYellow", "Yellow", "Kuning"},
    {"inputImagePromptHelp",
     "With an input image, the prompt edits it (remove the background, change the style, make a "
     "thumbnail from a frame + text).",
     "Dengan gambar input, prompt dipakai untuk mengedit (hapus background, ganti gaya, buat "
     "thumbnail dari frame + teks)."},
    {"linkImportHelp",
     "For public content. The source's subtitles/auto captions come along when available. For "
     "content that needs a login: turn on \"cookies from browser\" in Settings.",
     "Untuk konten publik. Subtitle/auto-caption sumber ikut diambil bila tersedia. Konten yang "
     "butuh login: aktifkan \"cookies dari browser\" di Pengaturan."},
    {"sourceTranscribing", "Transcribing", "Mentranskrip"},
    {"emojiCredit", "Emoji: Twemoji, CC-BY 4.0.", "Emoji: Twemoji, CC-BY 4.0."},
    {"removePausesConfirmTitle", "Remove pauses automatically?", "Hapus jeda otomatis?"},
    {"captionKeywordsExamples", "e.g. free, secret, money", "mis. gratis, rahasia, uang"},
    {"removeBackgroundAi", "Remove background (AI)", "Hapus latar (AI)"},
    {"remixNoSmoothJoin", "No smooth join found; the music is cut with a fade-out ({bpm} BPM).",
     "Tidak ada sambungan yang mulus; musik dipotong + fade out ({bpm} BPM)."},
    {"exportAsFormat", "Export {format}", "Export {format}"},
    {"reframe", "Reframe", "Reframe"},
    {"scheduleNote", "Note: {note}", "Catatan: {note}"},
    {"noApiKeyYet", "No API key yet.", "Belum ada API key."},
    {"exportAllReels", "Export all", "Export semua"},
    {"sourceLocalFile", "File from your computer", "File dari laptop"},
    {"reopenLastScreenQuestion",
     "Reopen the screen you were working on? Your changes were saved automatically.",
     "Buka lagi layar terakhir yang sedang kamu kerjakan? Perubahan sudah tersimpan otomatis."},
    {"newsEmptyHint", "Announcements and tutorial videos from the Quorvel team will show up here.",
     "Pengumuman dan video tutorial dari tim Quorvel akan muncul di sini."},
    {"reel", "Reel", "Reel"},
    {"sourceForLinesWithoutAt", "Source for lines without @", "Sumber untuk baris tanpa @"},
    {"advanceCropMenu", "Advance Crop…", "Advance Crop…"},
};

struct OneLanguage {
  // Has to be one of the codes in kLanguages, since it selects a table that the test has loaded. A
  // key may appear in several rows with different languages, as resetNamed does for nl and zh.
  const char* language;
  const char* key;
  const char* text;
};

// Texts fixed by the catalogue's remarks rather than its tables: Arabic
// direction marks, word order, local key names and texts shared between
// languages or messages; line breaks.
const OneLanguage kGivenByRemarks[] = {
    {"ar", "aboutUpdatesAsDeb", "تأتي التحديثات كحزمة \u200e.deb جديدة"},
    {"ar", "reelExceedsPlatformLimit",
     "الإجمالي {total} يتجاوز حد {platform} \u200f({limitSeconds} ثانية)"},
    {"ar", "transcribeJobTitle", "تفريغ {name} \u200f({model})"},
    {"ar", "bulkLineUnknownSource",
     "السطر {line}: المصدر \u200e@{source} غير موجود (فقط {sourceCount} مصادر)"},
    {"ar", "bulkSourceNumbersStartAtOne", "ترقيم المصادر يبدأ من \u200e@1"},
    {"ar", "outputResolutionR1440", "2K \u200f(1440p)"},
    {"ar", "cutFadesHint", "\u200f15 م.ث عند كل قطع لتجنب النقرات"},
    {"ar", "normalizeLoudness", "تطبيع \u200e-14 LUFS"},
    {"ar", "segmentListMultiSourceHint",
     "مقطع واحد في كل سطر. اكتب \u200e@2 لاستخدام المصدر [2] في ذلك السطر."},
    {"ar", "googleAccountDrive", "حساب Google \u200f(Drive)"},
    {"ar", "bulkClipSourceTagHint", "اكتب \u200e@2 في سطر المقطع لاستخدام المصدر [2]."},
    {"ar", "whisperModel", "نموذج whisper \u200f{model}"},
    {"ar", "subtitleFileTypes", "\u200e.srt أو \u200e.vtt"},
    {"nl", "resetNamed", "{name} herstellen"},
    {"zh", "resetNamed", "重置{name}"},
    {"fr", "effectNamed", "Effet : {name}"},
    {"fr", "captionKeywordsList", "Mots-clés : {keywords}"},
    {"es", "deleteWithKey", "Eliminar (Supr)"},
    {"fr", "deleteWithKey", "Supprimer (Suppr)"},
    {"zh", "captionTrackName", "文案 {number}"},
    {"fr", "signInEmailHint", "nom@example.com"},
    {"zh", "signInEmailHint", "name@example.com"},
    {"ms", "multicamAddCamera", "Tambah kamera lain…"},
    {"pt", "editorLabel", "Editor"},
    {"pt", "shortcutScopeEditor", "Editor"},
    {"zh", "lutFileType", "LUT (.cube)"},
    {"hi", "secondsShort", "{seconds} सेकंड"},
    {"en", "problemReportBodyTemplate",
     "Describe the problem…\n\n(Diagnostic info is on the clipboard — paste it here.)"},
    {"id", "restoreReplaceLocalQuestion", "{details}\nTimpa data lokal dengan backup?"},
};

// Compares the files with the three tables above, character for character, invisible marks and
// line breaks included. A deliberate change of a pinned text therefore has to be made in the
// language file and in its row here. The comparisons do not stop the test, so one run lists every
// text that differs.
TEST(CatalogueFiles, HoldTheGivenTexts) {
  // Loaded once and kept by code, because all three tables read from the same files.
  std::map<std::string, json> tables;
  for (const char* code : kLanguages) tables[code] = load(code);
  for (const auto& row : kGivenEverywhere) {
    // The index serves both arrays: it picks the language from kLanguages and the text from the
    // same column of the row. With i at 3 the French file is compared with the fourth text.
    for (size_t i = 0; i < kLanguages.size(); ++i) {
      // A missing key reads as an empty string and does not throw, so it is reported as a mismatch
      // with its language and key, and the remaining rows are still checked.
      EXPECT_EQ(tables[kLanguages[i]].value(row.key, ""), row.texts[i])
          << kLanguages[i] << " " << row.key;
    }
  }
  for (const auto& row : kGivenEnglishIndonesian) {
    // Both languages are checked for each row, one after the other, so a failure in the English
    // text does not hide one in the Indonesian.
    EXPECT_EQ(tables["en"].value(row.key, ""), row.en) << row.key;
    EXPECT_EQ(tables["id"].value(row.key, ""), row.id) << row.key;
  }
  for (const auto& row : kGivenByRemarks) {
    // The map would create an empty entry for a code that was not loaded, and reading a key from
    // that throws. Each row must therefore name a language that the loop above has filled in.
    EXPECT_EQ(tables[row.language].value(row.key, ""), row.text) << row.language << " " << row.key;
  }
}

}  // namespace
}  // namespace tandrel
