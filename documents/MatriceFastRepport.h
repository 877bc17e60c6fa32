#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLibrary;

// The bridge to the printing library libQuioPrinting.so (platform/printing):
// the common-core report card and the documents built from the user
// documents are previewed, printed or written as PDF by that library, from a
// template, an XML data file and numbered rich-text files. The library is
// looked for in the program's own folder and loaded when the bridge is made;
// callers make a bridge for each run.
//
// Each run writes its files into a private folder of its own (owner-only,
// a fresh name under the temporary folder), removed when the run ends: the
// data may hold families' passwords, and two runs never share a file.

// The two functions of the library, as the program calls them (the library
// declares the same in platform/printing/QuioPrintingAbi.h): NUL-terminated
// UTF-16 texts, nothing returned.
extern "C" {
typedef void (*TShowRepportProc)(const char16_t *title, const char16_t *templatePath,
                                 const char16_t *dataPath, int32_t documents, int32_t preview);
typedef void (*TCreatePDFRepportProc)(const char16_t *templatePath, const char16_t *dataPath,
                                      int32_t documents, const char16_t *pdfPath, uint8_t option);
}

// Template kinds: the user documents' template and the common-core report
// card's. Any other kind writes no template.
constexpr int kModeleDocumentUtilisateur = 0;
constexpr int kModeleBulletinTroncCommun = 2;

// Modes of ExecuteRepport.
constexpr int kRepportApercu = 0;
constexpr int kRepportImpression = 1;
constexpr int kRepportPdf = 2;

// One rich-text document of a run: its name and its RTF. The records pick
// theirs by position ("NumRTF").
struct TRepportDocument
{
    QString Nom;
    QByteArray Rtf;
};

// A picture of a run (a pupil's photo, the signature), written as a JPEG file
// of that name beside the data file, which names it in a field; the library
// reads it from there. The name is a plain file name.
struct TRepportImage
{
    QString Nom;
    QImage Image;
};

class TdmMatriceFastRepport
{
public:
    // Loads the library; when it cannot, the box "La bibliothèque
    // libQuioPrinting.so n'a pas pu être initialisée." and a bridge without
    // library.
    TdmMatriceFastRepport();
    ~TdmMatriceFastRepport();
    TdmMatriceFastRepport(const TdmMatriceFastRepport &) = delete;
    TdmMatriceFastRepport &operator=(const TdmMatriceFastRepport &) = delete;

    bool BibliothequeChargee() const;

    // The school's logo, put into the user documents' template ("MyLogo");
    // the logo read at the login by default. A null image prints none.
    void SetLogo(const QImage &logo) { m_logo = logo; }
    // The pictures of the next runs; a null image writes no file, a name
    // with a folder part raises Exception at the run.
    void SetImages(const QList<TRepportImage> &images) { m_images = images; }

    // Writes the template of the kind, the data lines as "data.xml", each
    // document as "rtf<i>.rtf" (i from 0, in list order) and the pictures
    // (SetImages), then calls the
    // library: "ShowRepport" for modes 0 (preview) and 1 (printer),
    // "CreatePDFRepport" for mode 2 (pdfFile, pdfOption). True when the
    // library was called. Nothing is written or called, after an error box,
    // without library, without the mode's function, or when the data lines
    // are not a well-formed XML document; another mode does nothing. A
    // folder or file that cannot be written raises Exception.
    //
    // The data file is written in the encoding its declaration names
    // (ISO-8859-1, or UTF-8 when it names none); a character that ISO-8859-1
    // lacks becomes a character reference, so nothing is lost.
    bool ExecuteRepport(const QString &title, const QStringList &data,
                        const QList<TRepportDocument> &documents, int templateKind, int mode,
                        const QString &pdfFile = QString(), quint8 pdfOption = 0);

    // The templates the bridge holds (our report engine's JSON); empty for
    // another kind.
    static QByteArray Modele(int templateKind);

private:
    struct Library;
    std::unique_ptr<Library> m_library;
    QImage m_logo;
    QList<TRepportImage> m_images;
};

// The library's file name, "libQuioPrinting.so".
QString PrintingLibraryFileName();

// What a loaded library offers: a function it lacks is null.
struct TPrintingLibraryEntries
{
    TShowRepportProc ShowRepport = nullptr;
    TCreatePDFRepportProc CreatePDFRepport = nullptr;
};
// Tests stand in for the library: the loader runs when a bridge is made, and
// nullopt is a library that could not be loaded. An empty function goes back
// to the real library.
using TPrintingLibraryLoader = std::function<std::optional<TPrintingLibraryEntries>()>;
void SetPrintingLibraryLoaderForTests(TPrintingLibraryLoader loader);
// The folder the real library is loaded from: the program's own, unless a
// test names another (empty goes back to the program's).
void SetPrintingLibraryFolderForTests(const QString &folder);
