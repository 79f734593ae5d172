// The model-file parsers: a parser opens one file into a model tree it owns,
// and writes a model tree or a render-operation group to a file.
//
// Typical reading:
//   KxModelImportParams params;  params.SetFilePathName(path);
//   KxFileParseModel* parser = KxFileParseManager::CreateFileParser(params.GetFileType(), false);
//   parser->SetParseModelNode(true);  parser->SetIgnoreLod(true);
//   if (parser->Open(params)) use(parser->GetModelNode());
//   parser->Close();  parser->Release();
//
// Parsers are independent: any number may run at once on different threads. Call
// KxFileParseManager::Initialize once on the main thread before starting workers.
#pragma once

#include <fileparser/KxExchangeParams.h>

#include <base/NerqUnicodeString.h>

#include <memory>
#include <string>
#include <vector>

class KxModelNode;
class KxRenderOperationGroup;

class KxFileParser {
public:
    // Frees the parser (and the model it read, unless it was detached).
    virtual void Release(bool bDeleteSelf = true);
    // Reads the file of the parameters. False on any failure, with GetLastError
    // saying why; the parser then holds no model.
    virtual bool Open(const KxModelImportParams& params) = 0;
    // Drops what Open read; called once before Release. Harmless to call again.
    virtual void Close();

    // Writes a model tree to the file of the parameters. False when this parser
    // cannot write, or the file cannot be written.
    virtual bool ExportModelNode(const KxExportParams& params, const KxModelNode* pNode);
    // Writes a render-operation group (point clouds) to the file of the parameters.
    virtual bool ExportRenderOperationGroup(const KxExportParams& params, const KxRenderOperationGroup* pGroup);

    virtual int GetFileType() const = 0;
    const NerqUnicodeString& GetLastError() const { return m_strLastError; }
    // What the last Open read without, a line each naming the file and what
    // was left out (an image that cannot be read); the model holds the rest.
    const std::vector<std::string>& GetLeftOut() const { return m_LeftOut; }

    virtual ~KxFileParser();

protected:
    KxFileParser() = default;
    KxFileParser(const KxFileParser&) = delete;
    KxFileParser& operator=(const KxFileParser&) = delete;

    bool Fail(const NerqUnicodeString& message);

    std::vector<std::string> m_LeftOut;

private:
    NerqUnicodeString m_strLastError;
};

class KxFileParseModel : public KxFileParser {
public:
    // Whether Open builds the model tree (true for every caller).
    void SetParseModelNode(bool bParse) { m_bParseModelNode = bParse; }
    bool GetParseModelNode() const { return m_bParseModelNode; }
    // Every parser reads the file's own geometry only: the finer files its
    // levels of detail name stay link patches (file name, no geometry), which
    // callers open one by one. The flag is kept for callers.
    void SetIgnoreLod(bool bIgnore) { m_bIgnoreLod = bIgnore; }
    bool GetIgnoreLod() const { return m_bIgnoreLod; }

    // The model read by the last successful Open, owned by the parser; null
    // before, after a failure and after Close.
    KxModelNode* GetModelNode() const { return m_pModelNode.get(); }
    // Hands the model over to the caller; the parser no longer holds it.
    std::unique_ptr<KxModelNode> DetachModelNode();

    void Close() override;
    ~KxFileParseModel() override;

protected:
    KxFileParseModel();
    void SetModelNode(std::unique_ptr<KxModelNode> pNode);

private:
    bool m_bParseModelNode = true;
    bool m_bIgnoreLod = true;
    std::unique_ptr<KxModelNode> m_pModelNode;
};

class KxFileParseManager {
public:
    // A new parser for the type (505 OSGB, 511 S3M, 515 S3MB, 520 OBJ), owned by
    // the caller (free it with Release); null for any other type. The flag is
    // kept for callers and ignored.
    static KxFileParseModel* CreateFileParser(int nFileType, bool bShared = false);

    // Loads the scene-graph library's file plugins once. Every parser calls it;
    // calling it on the main thread before workers start keeps plugin loading
    // out of the workers.
    static void Initialize();
};
