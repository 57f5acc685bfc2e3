#include "shell/windowcaptions.h"

#include "data/kinds.h"
#include "data/statskinds.h"

#include <QHash>

namespace WindowCaptions {

namespace {

// The windows of their own; the entry, browse and statistics forms of the record kinds are named after
// their kind and take its captions.
const struct {
    const char *name;
    const char *caption;
} fixedWindows[] = {
    {"frmMain", "主窗口"},
    {"frmLogin", "登录"},
    {"frmFirstAdmin", "创建系统管理员"},
    {"frmAdduser", "添加用户信息"},
    {"frmUserMod", "修改密码"},
    {"frmDelUser", "删除用户"},
    {"frmnyaq", "农药安全设置"},
    {"frmSCZXX", "生产者信息"},
    {"frmNSJH", "农事计划"},
    {"frmJHXZ", "新建计划"},
    {"frmJHMBYY", "应用模板"},
    {"frmJHFZ", "复制上季计划"},
    {"frmJHMB", "模板管理"},
    {"frmKCYJ", "库存预警设置"},
    {"frmTXSZ", "提醒设置"},
    {"frmsyaqjl", "用药安全记录"},
    {"frmKJHGZ", "开具承诺达标合格证"},
    {"frmHGZJL", "合格证开具记录"},
    {"frmTraceSearch", "追溯查询"},
    {"frmTrace", "追溯单"},
    {"frmYGJL", "用工记录"},
    {"frmYGFK", "分开记录"},
    {"frmGZJS", "工资结算"},
    {"frmYDSZ", "园地收支分析"},
    {"frmNZKC", "农资库存"},
    {"frmCLFX", "产量分析"},
    {"frmXGJL", "修改记录"},
    {"frmHSZ", "回收站"},
    {"frmHistory", "历史记录"},
    {"frmSJDR", "数据导入"},
    {"frmDRJL", "导入记录"},
    {"frmDataReport", "报表生成器"},
    {"frmDataCancel", "数据初始化"},
    {"frmBF", "数据备份与恢复"},
    {"frmAbout", "About..."},
    {"frmNYPZ", "几种常用农药的配制"},
    {"frmZDYD", "肥料农药基本知识"},
    {"frmDate", "请双击选择日期"},
};

QHash<QString, QString> buildTable()
{
    QHash<QString, QString> table;
    for (const auto &w : fixedWindows)
        table.insert(QString::fromLatin1(w.name), QString::fromUtf8(w.caption));
    for (Kind kind : AllKinds) {
        const Kinds::KindInfo &k = Kinds::info(kind);
        table.insert(k.entryForm, k.baseCaption);
        table.insert(k.browseForm, k.browseCaption);
        if (!k.statsForm.isEmpty())
            if (const StatsKinds::Description *d = StatsKinds::describeForm(k.statsForm))
                table.insert(k.statsForm, d->caption);
    }
    return table;
}

} // namespace

QString caption(const QString &objectName)
{
    static const QHash<QString, QString> table = buildTable();
    return table.value(objectName, objectName);
}

} // namespace WindowCaptions
