// Every text the program shows, in one place.
#pragma once

#include <QString>

namespace texts {

// The Japanese Windows fonts the windows and the stored appearance name (platform/appearance.h
// maps them to fonts that Debian ships).
inline constexpr char16_t kPGothicFont[] = u"ＭＳ Ｐゴシック";
inline constexpr char16_t kMaruGothicFont[] = u"HG丸ｺﾞｼｯｸM-PRO";

// Main window
inline const QString kAppTitle = QStringLiteral("Lystrel");
inline const QString kAppTitleModified = QStringLiteral("Lystrel *");
inline const QString kBanner = QStringLiteral("Lystrel");
inline const QString kListTooltip = QStringLiteral("ここにファイルをドラッグすると一番下についかされます");
inline const QString kSaveButton = QStringLiteral("保存");
inline const QString kDeleteButton = QStringLiteral("削除");
inline const QString kDeleteAllButton = QStringLiteral("全て削除");
inline const QString kCountLabel = QStringLiteral("リスト数");
inline const QString kSendButton = QStringLiteral("リスト送信");
inline const QString kCloseButton = QStringLiteral("終了");
inline const QString kSettingsMenu = QStringLiteral("設定");
inline const QString kHelpMenu = QStringLiteral("ヘルプ");
inline const QString kAboutMenuItem = QStringLiteral("バージョン情報");

// List commands and drops
inline const QString kDeleteAllQuestion = QStringLiteral("すべて削除します。よろしいですか？");
inline const QString kDeleteAllTitle = QStringLiteral("削除確認");
inline const QString kListFullMessage = QStringLiteral("最大リスト数は32767個です。");
inline const QString kListFullTitle = QStringLiteral("情報");
inline const QString kInvalidFileMessage =
    QStringLiteral("不正なファイルが検出されました。選択しなおしてください。");
inline const QString kInvalidFileTitle = QStringLiteral("不正処理");
// Dropped files whose names a playlist line cannot hold: the message, then one name a line.
inline const QString kRefusedNamesMessage =
    QStringLiteral("次のファイルは名前に改行またはUTF-8以外の文字が含まれているため、追加しませんでした。");
inline const QString& kRefusedNamesTitle = kListFullTitle; // the same "情報"
// %1: how many more names were refused than the message lists.
inline const QString kRefusedNamesMore = QStringLiteral("ほか %1 件");

// Progress window
inline const QString kProgressCaption = QStringLiteral("リストファイル読み込み中");
inline const QString kAbortButton = QStringLiteral("中止");

// Saving and sending
inline const QString kSaveFilter = QStringLiteral("m3uファイル (*.m3u)");
inline const QString kUntitled = QStringLiteral("無題");
inline const QString kSendFileName = QStringLiteral("Lystrel.m3u");
// %1: the file that the name typed without ".m3u" turns into.
inline const QString kReplaceQuestion = QStringLiteral("ファイル「%1」は既に存在します。\n置き換えますか？");
inline const QString kReplaceTitle = QStringLiteral("上書き確認");
// %1: the file, %2: why it could not be written (one of the reasons below, with the system's words).
inline const QString kSaveFailedMessage = QStringLiteral("ファイル「%1」に保存できませんでした。\n%2");
inline const QString kSaveFailedTitle = QStringLiteral("保存エラー");
inline const QString kSendFailedMessage =
    QStringLiteral("送信用のファイル「%1」を書き込めなかったため、リストを送信できませんでした。\n%2");
inline const QString kSendFailedTitle = QStringLiteral("リスト送信エラー");
inline const QString kWriteReasonIsFolder =
    QStringLiteral("同じ名前のフォルダーがあるため、ファイルを作れません。");
inline const QString kWriteReasonNoFolder = QStringLiteral("保存先のフォルダーが見つかりません。");
inline const QString kWriteReasonNoNewFile =
    QStringLiteral("保存先のフォルダーには新しいファイルを作れません。");
inline const QString kWriteReasonDenied =
    QStringLiteral("このファイルまたはフォルダーには書き込みが許可されていません。");
inline const QString kWriteReasonDiskFull = QStringLiteral("ディスクの空き容量が足りません。");
inline const QString kWriteReasonOther = QStringLiteral("ファイルの書き込み中にエラーが発生しました。");
// %1: the system's own words for the failure.
inline const QString kWriteReasonDetail = QStringLiteral("（%1）");
inline const QString kWriteReasonNotRegular = QStringLiteral(
    "同じ名前の特殊なファイル（名前付きパイプ、ソケット、デバイスなど）があるため、書き込めません。");

// Save confirmation
inline const QString kSaveConfirmCaption = QStringLiteral("保存確認");
inline const QString kSaveConfirmQuestion = QStringLiteral("リスト内容が変更されています、保存しますか。");
inline const QString kYes = QStringLiteral("はい");
inline const QString kNo = QStringLiteral("いいえ");
inline const QString kCancel = QStringLiteral("キャンセル");

// Settings window
inline const QString kSettingsCaption = QStringLiteral("設定");
inline const QString kFileTypesFrame = QStringLiteral("対応ファイル選択");
inline const QString kExtensionHelp =
    QStringLiteral("追加する拡張子名をスペースで区切って記述してください。記号(*．)は要りません。");
inline const QString kSaveTypeFrame = QStringLiteral("保存タイプ");
inline const QString kAbsolutePaths = QStringLiteral("絶対パスで保存");
inline const QString kRelativePaths = QStringLiteral("相対パスで保存");
inline const QString kDisplayFrame = QStringLiteral("表示設定");
inline const QString kStripFrame = QStringLiteral("スクロール部分");
inline const QString kListFrame = QStringLiteral("リスト部分");
inline const QString kFontButton = QStringLiteral("フォント設定");
inline const QString kBackgroundButton = QStringLiteral("背景色");
inline const QString kShowFront = QStringLiteral("常に手前に表示");
inline const QString kOk = QStringLiteral("OK");
inline const QString kCancelLatin = QStringLiteral("Cancel");

// About window
inline const QString kAboutCaption = QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報");
inline const QString kVersionPrefix = QStringLiteral("Version ");
inline const QString kMailLabel = QStringLiteral("メール：");
inline const QString kAboutAuthor = QStringLiteral("Lystrel Project");
inline const QString kAboutContact = QStringLiteral("lystrel@example.org");

// Font picker
inline const QString kFontPickerCaption = QStringLiteral("フォント");
inline const QString kFontNameLabel = QStringLiteral("フォント名(&F):");
inline const QString kFontStyleLabel = QStringLiteral("スタイル(&Y):");
inline const QString kFontSizeLabel = QStringLiteral("サイズ(&S):");
inline const QString kFontStyleRegular = QStringLiteral("標準");
inline const QString kFontStyleItalic = QStringLiteral("斜体");
inline const QString kFontStyleBold = QStringLiteral("太字");
inline const QString kFontStyleBoldItalic = QStringLiteral("太字 斜体");
inline const QString kFontEffectsFrame = QStringLiteral("文字飾り");
inline const QString kFontStrikeout = QStringLiteral("取り消し線(&K)");
inline const QString kFontUnderline = QStringLiteral("下線(&U)");
inline const QString kFontColourLabel = QStringLiteral("色(&C):");
inline const QString kFontSampleFrame = QStringLiteral("サンプル");
inline const QString kFontSampleText = QStringLiteral("Aaあぁアァ亜宇");
// %1 and %2: the smallest and the largest size offered.
inline const QString kFontSizeOutOfRange =
    QStringLiteral("サイズは %1 から %2 ポイントの間で指定してください。");
inline const QString kFontNameUnknown =
    QStringLiteral("この名前のフォントはありません。フォントの一覧からフォントを選んでください。");
// The sixteen text colours offered, in the order of the list.
inline const QString kColourBlack = QStringLiteral("黒");
inline const QString kColourMaroon = QStringLiteral("栗色");
inline const QString kColourGreen = QStringLiteral("緑");
inline const QString kColourOlive = QStringLiteral("オリーブ");
inline const QString kColourNavy = QStringLiteral("濃紺");
inline const QString kColourPurple = QStringLiteral("紫");
inline const QString kColourTeal = QStringLiteral("緑青");
inline const QString kColourGrey = QStringLiteral("灰色");
inline const QString kColourSilver = QStringLiteral("銀色");
inline const QString kColourRed = QStringLiteral("赤");
inline const QString kColourLime = QStringLiteral("黄緑");
inline const QString kColourYellow = QStringLiteral("黄");
inline const QString kColourBlue = QStringLiteral("青");
inline const QString kColourFuchsia = QStringLiteral("赤紫");
inline const QString kColourAqua = QStringLiteral("水色");
inline const QString kColourWhite = QStringLiteral("白");
// A preset text colour that is none of the sixteen: a system colour, or any other colour.
inline const QString kColourSystem = QStringLiteral("システム色");
inline const QString kColourCustom = QStringLiteral("カスタム");

} // namespace texts
